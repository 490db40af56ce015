#pragma once

#include <QWidget>

#include <memory>

class NSAppsArray;
class NSScreenRecorder;
class NSWrapperDiff;
class QCheckBox;
class QComboBox;
class QPushButton;

// The Tools tab: one button per tool, each handing its work to the object
// that does it. Made once with the main window; its screen recorder also
// serves the recording hot key.
class NSToolsController : public QWidget
{
    Q_OBJECT

public:
    explicit NSToolsController(QWidget *parent = nullptr);
    ~NSToolsController() override;

    NSScreenRecorder *screenRecorder() const { return m_screenRecorder; }
    NSAppsArray *appsArray() const { return m_appsArray; }
    void setAppsArray(NSAppsArray *appsArray) { m_appsArray = appsArray; }
    QWidget *saveVideoView() const { return m_saveVideoView; }
    QComboBox *qualityBox() const { return m_qualityBox; }
    QCheckBox *recordMouse() const { return m_recordMouse; }
    NSWrapperDiff *wrapperDiff() const { return m_wrapperDiff.get(); }

    // The tools' buttons, by the action they start; made when the tab is
    // first shown or one of them is asked for.
    QPushButton *clearCachesButton() const { return tools().m_clearCachesButton; }
    QPushButton *killProcessesButton() const { return tools().m_killProcessesButton; }
    QPushButton *screenRecorderButton() const { return tools().m_screenRecorderButton; }
    QPushButton *ripPartitionButton() const { return tools().m_ripPartitionButton; }
    QPushButton *exeLibrariesButton() const { return tools().m_exeLibrariesButton; }
    QPushButton *compareWrappersButton() const { return tools().m_compareWrappersButton; }
    QPushButton *compressEngineButton() const { return tools().m_compressEngineButton; }

    void clearMarrowgateCaches();
    void killAllWineskinProcesses();
    void screenRecorderAction(QPushButton *sender);
    void mountHybridDiscWindowsPartition();
    void checkExeNeededLibraries();
    void compareTwoWrappers();
    void compressWswineBundle();

    // High (the main screen's size in pixels), Medium and Low, the first shown.
    void populateQualityBoxObjects();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void awakeFromNib();
    const NSToolsController &tools() const;
    void makeTools();
    QPushButton *addTool(QWidget *page, const QString &title, const QString &explanation, int row, int column);

    NSScreenRecorder *m_screenRecorder = nullptr;
    NSAppsArray *m_appsArray = nullptr;
    std::unique_ptr<QWidget> m_saveVideoViewOwner;
    QWidget *m_saveVideoView = nullptr;
    QComboBox *m_qualityBox = nullptr;
    QCheckBox *m_recordMouse = nullptr;
    std::unique_ptr<NSWrapperDiff> m_wrapperDiff;
    QPushButton *m_clearCachesButton = nullptr;
    QPushButton *m_killProcessesButton = nullptr;
    QPushButton *m_screenRecorderButton = nullptr;
    QPushButton *m_ripPartitionButton = nullptr;
    QPushButton *m_exeLibrariesButton = nullptr;
    QPushButton *m_compareWrappersButton = nullptr;
    QPushButton *m_compressEngineButton = nullptr;
};
