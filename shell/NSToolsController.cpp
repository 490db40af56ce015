#include "shell/NSToolsController.h"

#include "editing/MGCacheCleaner.h"
#include "editing/NSPartitionRipper.h"
#include "editing/NSScreenRecorder.h"
#include "editing/NSWrapperDiff.h"
#include "editing/NSWswineBundleCompressor.h"
#include "library/NSAppsArray.h"
#include "model/NSExeNeededLibraries.h"
#include "platform/DispatchQueue.h"
#include "platform/Localization.h"
#include "platform/SystemTexts.h"
#include "shell/MGThemeResources.h"
#include "widgets/ThemeTextColors.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

NSToolsController::NSToolsController(QWidget *parent) : QWidget(parent)
{
    // The tools' buttons are made later: the window opens on another tab,
    // and its first paint doesn't wait for them. The recording save panel's options.
    // Not a child of the tab: the save panel takes it in while it is shown.
    m_saveVideoViewOwner = std::make_unique<QWidget>();
    m_saveVideoView = m_saveVideoViewOwner.get();
    auto *options = new QFormLayout(m_saveVideoView);
    m_qualityBox = new QComboBox(m_saveVideoView);
    m_recordMouse = new QCheckBox(MGLocalized("Record mouse cursor"), m_saveVideoView);
    m_recordMouse->setChecked(true);
    options->addRow(MGLocalized("Quality:"), m_qualityBox);
    options->addRow(QString(), m_recordMouse);
    awakeFromNib();
}

NSToolsController::~NSToolsController() = default;

void NSToolsController::showEvent(QShowEvent *event)
{
    makeTools();
    QWidget::showEvent(event);
}

const NSToolsController &NSToolsController::tools() const
{
    const_cast<NSToolsController *>(this)->makeTools();
    return *this;
}

void NSToolsController::makeTools()
{
    if (m_clearCachesButton)
        return;
    // Made in a page of their own, shown at once when the tab already is.
    auto *page = new QWidget;
    auto *pageLayout = new QVBoxLayout(this);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->addWidget(page);
    auto *layout = new QGridLayout(page);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->setHorizontalSpacing(32);
    layout->setVerticalSpacing(20);
    m_clearCachesButton = addTool(page, MGLocalized("Clear Caches"),
                                  MGLocalized("Removes the downloaded and cached files you choose."), 0, 0);
    m_killProcessesButton = addTool(page, MGLocalized("Kill All Wineskin Processes"),
                                    MGLocalized("Force-quits every running port and its Wine processes."), 0, 1);
    m_screenRecorderButton = addTool(page, MGLocalized("Start Screen Recording"),
                                     MGLocalized("Records the screen into a movie file."), 1, 0);
    m_ripPartitionButton = addTool(page, MGLocalized("Rip Windows Partition of Disc"),
                                   SystemTexts::hybridDiscRipperExplanation(), 1, 1);
    m_exeLibrariesButton = addTool(page, MGLocalized("Check EXE Needed Libraries"),
                                   MGLocalized("Lists the libraries a Windows program names."), 2, 0);
    m_compareWrappersButton = addTool(page, MGLocalized("Compare Two Wrappers"),
                                      MGLocalized("Reports how two ports' files and registries differ."), 2, 1);
    m_compressEngineButton = addTool(page, MGLocalized("Compress Wine Engine Bundle"),
                                     MGLocalized("Packs a wswine.bundle into a .tar.7z engine archive."), 3, 0);
    layout->setRowStretch(4, 1);
    layout->setColumnStretch(0, 1);
    layout->setColumnStretch(1, 1);

    connect(m_clearCachesButton, &QPushButton::clicked, this, &NSToolsController::clearMarrowgateCaches);
    connect(m_killProcessesButton, &QPushButton::clicked, this, &NSToolsController::killAllWineskinProcesses);
    connect(m_screenRecorderButton, &QPushButton::clicked, this,
            [this] { screenRecorderAction(m_screenRecorderButton); });
    connect(m_ripPartitionButton, &QPushButton::clicked, this, &NSToolsController::mountHybridDiscWindowsPartition);
    connect(m_exeLibrariesButton, &QPushButton::clicked, this, &NSToolsController::checkExeNeededLibraries);
    connect(m_compareWrappersButton, &QPushButton::clicked, this, &NSToolsController::compareTwoWrappers);
    connect(m_compressEngineButton, &QPushButton::clicked, this, &NSToolsController::compressWswineBundle);
    if (isVisible())
        page->show();
}

QPushButton *NSToolsController::addTool(QWidget *page, const QString &title, const QString &explanation, int row, int column)
{
    auto *cell = new QVBoxLayout;
    cell->setSpacing(4);
    auto *button = new QPushButton(title, page);
    button->setMinimumHeight(36);
    auto *label = new QLabel(explanation, page);
    label->setWordWrap(true);
    ThemeTextColors::keepReadableOverThemePicture(label, &MGThemeResources::themeProperties);
    cell->addWidget(button);
    cell->addWidget(label);
    static_cast<QGridLayout *>(page->layout())->addLayout(cell, row, column);
    return button;
}

void NSToolsController::awakeFromNib()
{
    m_screenRecorder = new NSScreenRecorder(this);
    m_wrapperDiff = std::make_unique<NSWrapperDiff>();
    m_screenRecorder->setSaveVideoView(m_saveVideoView);
    m_screenRecorder->setQualityBox(m_qualityBox);
    m_screenRecorder->setRecordMouse(m_recordMouse);
    populateQualityBoxObjects();
}

void NSToolsController::populateQualityBoxObjects()
{
    m_qualityBox->clear();
    const QSize high = NSScreenRecorder::frameSizeForPreset(NSScreenRecorder::SessionPresetHigh);
    m_qualityBox->addItem(QStringLiteral("%1 (%2x%3)").arg(MGLocalized("High")).arg(high.width()).arg(high.height()));
    m_qualityBox->addItem(QStringLiteral("%1 (480x300)").arg(MGLocalized("Medium")));
    m_qualityBox->addItem(QStringLiteral("%1 (192x120)").arg(MGLocalized("Low")));
    m_qualityBox->setCurrentIndex(0);
}

void NSToolsController::clearMarrowgateCaches()
{
    MGCacheCleaner::clearCaches();
}

void NSToolsController::killAllWineskinProcesses()
{
    if (!m_appsArray)
        return;
    // Off until the wrappers' servers have ended: a second press would only
    // stop the same ones again.
    makeTools();
    m_killProcessesButton->setEnabled(false);
    m_appsArray->askToKillAllWineskinProcesses([button = QPointer<QPushButton>(m_killProcessesButton)] {
        if (button)
            button->setEnabled(true);
    });
}

void NSToolsController::screenRecorderAction(QPushButton *sender)
{
    m_screenRecorder->screenRecorderAction(sender);
}

void NSToolsController::mountHybridDiscWindowsPartition()
{
    // Off until the questions are over: the discs are listed by tools that
    // may take their time.
    makeTools();
    m_ripPartitionButton->setEnabled(false);
    DispatchQueue::dispatchQueueWithName(DispatchQueue::queueLabel(QStringLiteral("ripWindowsPartition")),
                                         DispatchQueue::PriorityNormal, false,
                                         [button = QPointer<QPushButton>(m_ripPartitionButton)] {
        NSPartitionRipper::ripWindowsPartition();
        DispatchQueue::dispatchBlockInMainQueue([button] {
            if (button)
                button->setEnabled(true);
        });
    });
}

void NSToolsController::checkExeNeededLibraries()
{
    NSExeNeededLibraries::checkExeNeededLibraries();
}

void NSToolsController::compareTwoWrappers()
{
    m_wrapperDiff->compareTwoWrappers();
}

void NSToolsController::compressWswineBundle()
{
    NSWswineBundleCompressor::compressWswineBundle();
}
