#pragma once

#include "platform/QRXUserNotificationCenter.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>

class InstanceChannel;
class MainWindow;
class NSWineLogView;
class NSWineLogWindow;
class PortInstallations;
class QWidget;

// What reaches the program from outside: documents and links among a start's
// arguments or handed over by a later start, the File menu's "Install WSI or
// WSI2 File...", the program links of the web views and the Play button of
// an installation's notification.
class DocumentsAndLinks : public QObject, public QRXUserNotificationCenterDelegate
{
    Q_OBJECT

public:
    // Hears the names of the steps it takes for the start.
    using StepRecorder = std::function<void(const QString &step)>;
    DocumentsAndLinks(MainWindow *window, PortInstallations *installations, StepRecorder step,
                      QObject *parent = nullptr);
    ~DocumentsAndLinks() override;

    void userNotificationActionButtonClicked(const QVariantMap &userInfo) override;

    // A document opened from outside, by its lower-cased extension; YES when handled.
    bool applicationOpenFile(const QString &path);
    bool shouldRunAppAtPath(const QString &path);
    bool shouldRunWsiFile(const QString &path);
    bool shouldRunExeFile(const QString &exePath, const QString &portPath);
    // Lets the user pick a description file to install.
    void installWsiFile();

    // The catalogue number of an "mgid://" link; 0 for anything else.
    static qint64 catalogueIDOfLink(const QString &link);
    void handleURLEvent(const QString &link);
    // Links and documents handed over by a later start of the program are
    // taken from here until the handler is removed.
    void startHandlingUrlEvents();
    void stopHandlingUrlEvents();
    bool isHandlingUrlEvents() const;
    void showDescriptionOfAppWithID(qint64 appID);
    // What a start was given after the program's own path: documents and links.
    // A document that isn't there is told.
    void openArguments(const QStringList &arguments);
    // A start's arguments with its documents named from `workingFolder`, so
    // that they mean the same to a program running elsewhere; links and the
    // program's own path stay as they are.
    static QStringList absoluteArguments(const QStringList &arguments, const QString &workingFolder);

    // The window of a log opened from outside, made on first use.
    QWidget *debugWindow() const;
    NSWineLogView *debugTextView() const;

private:
    static bool isLink(const QString &argument);
    void step(const QString &name) const;

    MainWindow *m_window;
    PortInstallations *m_installations;
    StepRecorder m_step;
    std::unique_ptr<InstanceChannel> m_instanceChannel;
    mutable NSWineLogWindow *m_debugWindow = nullptr;
};
