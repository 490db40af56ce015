#pragma once

#include <QPointer>
#include <QStackedWidget>
#include <QWidget>

class QLabel;
class QProgressBar;

class QTabWidget;
class QTimer;

// Live gauges of disk, memory and processor use for the home tab, refreshed
// every 2 seconds while the main window shows its first tab.
class NSComputerInformationView : public QWidget
{
    Q_OBJECT

public:
    explicit NSComputerInformationView(QWidget *parent = nullptr);
    ~NSComputerInformationView() override;

    QProgressBar *diskSizeIndicator() const { return m_diskSizeIndicator; }
    QLabel *diskSizeLabel() const { return m_diskSizeLabel; }
    QProgressBar *ramSizeIndicator() const { return m_ramSizeIndicator; }
    QLabel *ramSizeLabel() const { return m_ramSizeLabel; }
    QProgressBar *cpuUsageIndicator() const { return m_cpuUsageIndicator; }
    QLabel *cpuUsageLabel() const { return m_cpuUsageLabel; }

    QTabWidget *mainTabView() const { return m_mainTabView; }
    void setMainTabView(QTabWidget *tabView) { m_mainTabView = tabView; }
    // The main window's pages, when they are a stack without tabs.
    void setMainPages(QStackedWidget *pages) { m_mainPages = pages; }
    QTimer *updaterTimer() const { return m_updaterTimer; }

    // The timer's action: refreshes the gauges while the first tab is shown.
    void updateInformation();
    void updateDiskInformation();
    void updateRamInformation();
    void updateCpuInformation();

    // The gauges' texts: "used / total" and the processor's percentage.
    static QString diskText(qint64 used, qint64 total);
    static QString ramText(qint64 used, qint64 total);
    static QString cpuText(double usage);

private:
    static void setGauge(QProgressBar *gauge, double fraction);

    QProgressBar *m_diskSizeIndicator = nullptr;
    QLabel *m_diskSizeLabel = nullptr;
    QProgressBar *m_ramSizeIndicator = nullptr;
    QLabel *m_ramSizeLabel = nullptr;
    QProgressBar *m_cpuUsageIndicator = nullptr;
    QLabel *m_cpuUsageLabel = nullptr;
    QPointer<QTabWidget> m_mainTabView;
    QPointer<QStackedWidget> m_mainPages;
    QTimer *m_updaterTimer = nullptr;
};
