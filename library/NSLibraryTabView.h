#pragma once

#include <QStackedWidget>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>

class NSAppsArray;
class NSColoredButton;
class NSDescriptionView;
class NSWineskinPortData;

// The library tab: item 0 shows the classic list layout with its port page,
// item 1 the grid layout and item 2 the grid layout's port page. It owns the
// one library model.
class NSLibraryTabView : public QStackedWidget
{
    Q_OBJECT

public:
    explicit NSLibraryTabView(QWidget *parent = nullptr);
    ~NSLibraryTabView() override;

    NSAppsArray &appsArray() const { return *m_appsArray; }

    void selectTabViewItemAtIndex(int index) { setCurrentIndex(index); }
    // The item that shows the port page of the layout in use.
    void showPortDescriptionTab();
    bool isUsingClassicLayout() const;

    // The local list entries of Wineskin ports (kinds 0 and 1).
    QVariantList wineskinWrappersInLocalTab() const;
    // Adds a finished wrapper to the local list, which is saved.
    void addPort(const QString &path);

    // The port page of the layout in use.
    NSDescriptionView *gameDescriptionView() const { return m_descriptionView; }

    // The port in which to run a Windows program: the wrapper that holds it,
    // else one the user picks among the Wineskin ports; empty when there is
    // none or the user cancels.
    QString portToRunExecutableFile(const QString &path);

    // Builds a port from a description; answers the finished wrapper's path,
    // empty when nothing was built.
    using PortInstaller = std::function<QString(const NSWineskinPortData &description)>;
    void setPortInstaller(PortInstaller installer) { m_portInstaller = std::move(installer); }
    // Reads a description file, warns that it doesn't come from the catalogue
    // and installs it; the finished port joins the library.
    void installWsiFile(const QString &path);
    // The reading and the warning of a description file, as every
    // installation of a file from disk has them: nothing when the file can't be
    // read (after saying so) or the user declines.
    static std::optional<NSWineskinPortData> portDataForWsiFileAtPath(const QString &path);

    // The port page's buttons, themed by the application delegate.
    NSColoredButton *actionButton() const { return m_actionButton; }
    NSColoredButton *trailerButton() const { return m_trailerButton; }
    NSColoredButton *collectionActionButton() const { return m_collectionActionButton; }
    NSColoredButton *collectionTrailerButton() const { return m_collectionTrailerButton; }
    NSColoredButton *collectionBottomButton() const { return m_collectionBottomButton; }

private:
    std::unique_ptr<NSAppsArray> m_appsArray;
    NSDescriptionView *m_descriptionView = nullptr;
    PortInstaller m_portInstaller;
    NSColoredButton *m_actionButton = nullptr;
    NSColoredButton *m_trailerButton = nullptr;
    NSColoredButton *m_collectionActionButton = nullptr;
    NSColoredButton *m_collectionTrailerButton = nullptr;
    NSColoredButton *m_collectionBottomButton = nullptr;
};
