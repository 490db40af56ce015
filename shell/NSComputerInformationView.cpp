#include "shell/NSComputerInformationView.h"

#include "platform/Localization.h"
#include "platform/QRXComputerInformation.h"
#include "platform/QRXSizeFormatter.h"

#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {
// Byte counts don't fit a progress bar's int range: the gauges show fractions.
constexpr int gaugeScale = 1000;
}

NSComputerInformationView::NSComputerInformationView(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QGridLayout(this);
    const auto addGauge = [&](int row, const QString &title, QProgressBar *&gauge, QLabel *&label) {
        layout->addWidget(new QLabel(title, this), row, 0);
        gauge = new QProgressBar(this);
        gauge->setRange(0, gaugeScale);
        gauge->setTextVisible(false);
        layout->addWidget(gauge, row, 1);
        label = new QLabel(this);
        label->setMinimumWidth(150);
        layout->addWidget(label, row, 2);
    };
    addGauge(0, MGLocalized("Disk"), m_diskSizeIndicator, m_diskSizeLabel);
    addGauge(1, MGLocalized("Memory"), m_ramSizeIndicator, m_ramSizeLabel);
    addGauge(2, MGLocalized("Processor"), m_cpuUsageIndicator, m_cpuUsageLabel);
    layout->setColumnStretch(1, 1);

    m_updaterTimer = new QTimer(this);
    m_updaterTimer->setInterval(2000);
    connect(m_updaterTimer, &QTimer::timeout, this, &NSComputerInformationView::updateInformation);
    m_updaterTimer->start();
}

NSComputerInformationView::~NSComputerInformationView()
{
    m_updaterTimer->stop();
}

void NSComputerInformationView::updateInformation()
{
    const bool firstTabShown = (m_mainTabView && m_mainTabView->currentIndex() == 0)
        || (m_mainPages && m_mainPages->currentIndex() == 0);
    if (!firstTabShown)
        return;
    updateDiskInformation();
    updateRamInformation();
    updateCpuInformation();
}

void NSComputerInformationView::setGauge(QProgressBar *gauge, double fraction)
{
    if (!std::isfinite(fraction))
        fraction = 0.0;
    gauge->setValue(int(std::lround(std::clamp(fraction, 0.0, 1.0) * gaugeScale)));
}

void NSComputerInformationView::updateDiskInformation()
{
    const qint64 total = QRXComputerInformation::hardDiskSize();
    const qint64 used = QRXComputerInformation::hardDiskUsedSize();
    setGauge(m_diskSizeIndicator, total > 0 ? double(used) / double(total) : 0.0);
    m_diskSizeLabel->setText(diskText(used, total));
}

void NSComputerInformationView::updateRamInformation()
{
    const qint64 total = QRXComputerInformation::ramMemorySize();
    const qint64 used = QRXComputerInformation::ramMemoryUsedSize();
    setGauge(m_ramSizeIndicator, total > 0 ? double(used) / double(total) : 0.0);
    m_ramSizeLabel->setText(ramText(used, total));
}

void NSComputerInformationView::updateCpuInformation()
{
    const double usage = QRXComputerInformation::processorUsage();
    setGauge(m_cpuUsageIndicator, usage);
    m_cpuUsageLabel->setText(cpuText(usage));
}

QString NSComputerInformationView::diskText(qint64 used, qint64 total)
{
    return QStringLiteral("%1 / %2").arg(QRXSizeFormatter::humanReadableSizeForBytes(used, true),
                                         QRXSizeFormatter::humanReadableSizeForBytes(total, true));
}

QString NSComputerInformationView::ramText(qint64 used, qint64 total)
{
    return QStringLiteral("%1 / %2").arg(QRXSizeFormatter::humanReadableSizeForBytes(used, false),
                                         QRXSizeFormatter::humanReadableSizeForBytes(total, false));
}

QString NSComputerInformationView::cpuText(double usage)
{
    return QString::asprintf("%.1lf%%", usage * 100.0);
}
