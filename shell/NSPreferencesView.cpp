#include "shell/NSPreferencesView.h"

#include "platform/AppInfo.h"
#include "platform/Localization.h"
#include "platform/QRXAlert.h"
#include "platform/QRXComputerInformation.h"
#include "platform/QRXUpdater.h"
#include "platform/UserDefaults.h"
#include "platform/UserDefaultsKeys.h"
#include "shell/NSHomePreferencesTableView.h"
#include "shell/NSHomeView.h"
#include "shell/NSPreferencesToolbar.h"
#include "shell/NSThemeManager.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QLabel *noteLabel(const QString &text)
{
    auto *label = new QLabel(text);
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, palette.color(QPalette::PlaceholderText));
    label->setPalette(palette);
    return label;
}

QWidget *pageWithLayout(QLayout *layout)
{
    auto *page = new QWidget;
    layout->setContentsMargins(24, 20, 24, 20);
    page->setLayout(layout);
    return page;
}

} // namespace

NSPreferencesView::NSPreferencesView(QWidget *parent, NSHomePreferencesTableView *homePreferencesTable)
    : QMainWindow(parent, Qt::Window)
    , m_toolbar(new NSPreferencesToolbar(this))
    , m_tabView(new QStackedWidget(this))
    , m_homePreferencesTable(homePreferencesTable)
    , m_updater(&QRXUpdater::sharedUpdater())
{
    setWindowTitle(MGLocalized("Preferences"));
    addToolBar(Qt::TopToolBarArea, m_toolbar);
    setUnifiedTitleAndToolBarOnMac(true);
    m_tabView->addWidget(makeAccessibilityPage());
    m_tabView->addWidget(makeAppsFoldersPage());
    m_tabView->addWidget(makeCustomizePage());
    m_tabView->addWidget(makeDeveloperPage());
    m_tabView->addWidget(makeScreenCapturePage());
    m_tabView->addWidget(makeHomeTabPage());
    setCentralWidget(m_tabView);
    m_toolbar->setToolbarTabView(m_tabView);
    resize(760, 560);
    awakeFromNib();
    m_toolbar->awakeFromNib();
}

QCheckBox *NSPreferencesView::darkStyleMenusButton() const
{
    return m_themeManager->darkMenusButton();
}

QCheckBox *NSPreferencesView::makeCheckBox(const QString &title, void (NSPreferencesView::*action)())
{
    auto *box = new QCheckBox(title);
    connect(box, &QCheckBox::clicked, this, action);
    return box;
}

QWidget *NSPreferencesView::makeAccessibilityPage()
{
    auto *form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    m_descriptionFontSizeStepper = new QSpinBox;
    m_descriptionFontSizeStepper->setRange(8, 40);
    m_descriptionFontSizeStepper->setSuffix(MGLocalized(" pt"));
    connect(m_descriptionFontSizeStepper, &QSpinBox::valueChanged, this, &NSPreferencesView::changeFontSizeValue);
    form->addRow(MGLocalized("Description font size:"), m_descriptionFontSizeStepper);
    m_webviewFontSizeStepper = new QSpinBox;
    m_webviewFontSizeStepper->setRange(-8, 9);
    connect(m_webviewFontSizeStepper, &QSpinBox::valueChanged, this, &NSPreferencesView::changeWebViewZoom);
    form->addRow(MGLocalized("Web pages text size:"), m_webviewFontSizeStepper);
    return pageWithLayout(form);
}

QWidget *NSPreferencesView::makeAppsFoldersPage()
{
    m_appsFoldersLayout = new QVBoxLayout;
    m_appsFoldersLayout->addWidget(noteLabel(MGLocalized("The folders where the library looks for ports. Double click a folder to choose another one.")));
    m_appsFoldersView = new QWidget;
    m_appsFoldersLayout->addWidget(m_appsFoldersView, 1);
    return pageWithLayout(m_appsFoldersLayout);
}

void NSPreferencesView::setAppsFoldersView(QWidget *view)
{
    if (!view || view == m_appsFoldersView)
        return;
    // The layout hands back the old view's item, which is ours to delete.
    delete m_appsFoldersLayout->replaceWidget(m_appsFoldersView, view);
    delete m_appsFoldersView;
    m_appsFoldersView = view;
}

QWidget *NSPreferencesView::makeCustomizePage()
{
    m_themeManager = new NSThemeManager;
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(m_themeManager);
    return scroll;
}

QWidget *NSPreferencesView::makeDeveloperPage()
{
    auto *layout = new QVBoxLayout;
    m_developerModeButton = makeCheckBox(MGLocalized("Developer Mode"), &NSPreferencesView::selectedDeveloperMode);
    m_chooseVideoCardOnInstallButton =
        makeCheckBox(MGLocalized("Choose the video card when installing a port"), &NSPreferencesView::chooseVideoCardOnInstallAction);
    m_disableMasterWrapperCheckButton = makeCheckBox(MGLocalized("Disable the Master Wrapper integrity check"),
                                                     &NSPreferencesView::disableMasterWrapperCheck);
    m_automaticCrashLogsButton =
        makeCheckBox(MGLocalized("Automatically send crash logs"), &NSPreferencesView::selectedAutomaticCrashLog);
    m_automaticallyCheckForUpdatesButton =
        makeCheckBox(MGLocalized("Automatically check for updates"), &NSPreferencesView::atomaticallyCheckForUpdates);
    layout->addWidget(m_developerModeButton);
    layout->addWidget(noteLabel(MGLocalized("Lets you create, edit and publish port descriptions.")));
    layout->addSpacing(8);
    for (QCheckBox *box : {m_chooseVideoCardOnInstallButton, m_disableMasterWrapperCheckButton,
                           m_automaticCrashLogsButton, m_automaticallyCheckForUpdatesButton})
        layout->addWidget(box);
    // A switch for checks nothing makes would store a flag nothing reads.
    m_automaticallyCheckForUpdatesButton->setVisible(m_updater && m_updater->checksAutomatically());
    layout->addStretch(1);
    return pageWithLayout(layout);
}

QWidget *NSPreferencesView::makeScreenCapturePage()
{
    auto *layout = new QVBoxLayout;
    layout->addWidget(noteLabel(MGLocalized("Click a field and press the key that should work anywhere, even while a "
                                            "game has the focus.")));
    auto *form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    m_screenshotKeyField = new QRXKeyCaptureField;
    m_recordScreenKeyField = new QRXKeyCaptureField;
    for (QRXKeyCaptureField *field : {m_screenshotKeyField, m_recordScreenKeyField}) {
        field->setDelegate(this);
        field->setMinimumWidth(220);
    }
    form->addRow(MGLocalized("Save a screenshot:"), m_screenshotKeyField);
    form->addRow(MGLocalized("Start or stop a screen recording:"), m_recordScreenKeyField);
    layout->addLayout(form);
    layout->addStretch(1);
    return pageWithLayout(layout);
}

QWidget *NSPreferencesView::makeHomeTabPage()
{
    auto *layout = new QVBoxLayout;
    if (!m_homePreferencesTable)
        m_homePreferencesTable = new NSHomePreferencesTableView;
    layout->addWidget(noteLabel(MGLocalized("The blocks of the Home tab. Double click an HTML block to choose its file, "
                                            "or a URL block to set its address.")));
    layout->addWidget(m_homePreferencesTable, 1);

    auto *buttons = new QHBoxLayout;
    auto *add = new QToolButton;
    add->setText(QStringLiteral("+"));
    add->setToolTip(MGLocalized("Add a block"));
    add->setPopupMode(QToolButton::InstantPopup);
    auto *types = new QMenu(add);
    for (const QString &type : {NSHomeView::computerType, NSHomeView::htmlType, NSHomeView::urlType,
                                NSHomeView::userType, NSHomeView::contactsType})
        types->addAction(type, this, [this, type] { m_homePreferencesTable->addHomeComponentOfType(type); });
    add->setMenu(types);
    const auto rowButton = [&](const QString &text, const QString &tip, std::function<void(int)> action) {
        auto *button = new QToolButton;
        button->setText(text);
        button->setToolTip(tip);
        connect(button, &QToolButton::clicked, this, [this, action] { action(m_homePreferencesTable->currentRow()); });
        buttons->addWidget(button);
    };
    buttons->addWidget(add);
    rowButton(QStringLiteral("−"), MGLocalized("Remove the block"),
              [this](int row) { m_homePreferencesTable->removeHomeComponentAtRow(row); });
    rowButton(QStringLiteral("▲"), MGLocalized("Move the block up"),
              [this](int row) { m_homePreferencesTable->moveHomeComponentAtRow(row, -1); });
    rowButton(QStringLiteral("▼"), MGLocalized("Move the block down"),
              [this](int row) { m_homePreferencesTable->moveHomeComponentAtRow(row, 1); });
    buttons->addStretch(1);
    buttons->addWidget(new QLabel(MGLocalized("Columns:")));
    QSpinBox *columns = m_homePreferencesTable->componentsInXAxisStepper();
    columns->show();
    buttons->addWidget(columns);
    buttons->addWidget(new QLabel(MGLocalized("Rows:")));
    QSpinBox *rows = m_homePreferencesTable->componentsInYAxisStepper();
    rows->show();
    buttons->addWidget(rows);
    layout->addLayout(buttons);
    return pageWithLayout(layout);
}

bool NSPreferencesView::webViewHasOwnTextZoom()
{
    return QRXComputerInformation::isSystemMacOsEqualOrSuperiorTo(QStringLiteral("10.10"));
}

void NSPreferencesView::awakeFromNib()
{
    m_automaticallyCheckForUpdatesButton->setChecked(UserDefaults::boolForKey(UserDefaultsKeys::automaticallyCheckForUpdates, true));
    m_developerModeButton->setChecked(UserDefaults::integerForKey(UserDefaultsKeys::developerMode, 0) != 0);
    m_chooseVideoCardOnInstallButton->setChecked(UserDefaults::integerForKey(UserDefaultsKeys::chooseVideoCardOnInstall, 0) != 0);
    m_automaticCrashLogsButton->setChecked(UserDefaults::integerForKey(UserDefaultsKeys::automaticallySendCrashLogs, 1) != 0);
    m_disableMasterWrapperCheckButton->setChecked(
        UserDefaults::integerForKey(UserDefaultsKeys::disableMasterWrapperIntegrityCheck, 0) != 0);
    {
        // Showing a value is not the user changing it.
        const QSignalBlocker blockFont(m_descriptionFontSizeStepper);
        const QSignalBlocker blockZoom(m_webviewFontSizeStepper);
        m_descriptionFontSizeStepper->setValue(int(UserDefaults::integerForKey(
            UserDefaultsKeys::descriptionFontSize, UserDefaultsKeys::defaultDescriptionFontSize)));
        if (webViewHasOwnTextZoom()) {
            m_webviewFontSizeStepper->setValue(0);
            m_webviewFontSizeStepper->setEnabled(false);
        } else {
            m_webviewFontSizeStepper->setEnabled(true);
            m_webviewFontSizeStepper->setValue(int(UserDefaults::integerForKey(UserDefaultsKeys::webViewIncreaseTextSize, 0)));
        }
    }
    m_screenshotKeyField->setKeyUsage(UserDefaultsKeys::hotKeyUsageForKey(UserDefaultsKeys::screenshotHotKey));
    m_recordScreenKeyField->setKeyUsage(UserDefaultsKeys::hotKeyUsageForKey(UserDefaultsKeys::recordScreenHotKey));
    UserDefaults::synchronize();
}

void NSPreferencesView::storeCheckBox(const QCheckBox *box, const QString &key)
{
    UserDefaults::setObject(box->isChecked() ? 1 : 0, key);
    UserDefaults::synchronize();
}

void NSPreferencesView::selectedDeveloperMode()
{
    storeCheckBox(m_developerModeButton, UserDefaultsKeys::developerMode);
    QRXAlert::showAlertOfType(AlertTypeWarning,
                              MGLocalized("Restart %1 so the changes will take effect").arg(AppInfo::applicationName()));
}

void NSPreferencesView::chooseVideoCardOnInstallAction()
{
    storeCheckBox(m_chooseVideoCardOnInstallButton, UserDefaultsKeys::chooseVideoCardOnInstall);
}

void NSPreferencesView::selectedAutomaticCrashLog()
{
    storeCheckBox(m_automaticCrashLogsButton, UserDefaultsKeys::automaticallySendCrashLogs);
}

void NSPreferencesView::disableMasterWrapperCheck()
{
    storeCheckBox(m_disableMasterWrapperCheckButton, UserDefaultsKeys::disableMasterWrapperIntegrityCheck);
}

void NSPreferencesView::atomaticallyCheckForUpdates()
{
    const bool automatic = m_automaticallyCheckForUpdatesButton->isChecked();
    UserDefaults::setObject(automatic, UserDefaultsKeys::automaticallyCheckForUpdates);
    UserDefaults::synchronize();
    if (m_updater)
        m_updater->setAutomaticallyChecksForUpdates(automatic);
}

void NSPreferencesView::changeFontSizeValue()
{
    UserDefaults::setObject(m_descriptionFontSizeStepper->value(), UserDefaultsKeys::descriptionFontSize);
    UserDefaults::synchronize();
}

void NSPreferencesView::changeWebViewZoom()
{
    if (webViewHasOwnTextZoom())
        return;
    UserDefaults::setObject(m_webviewFontSizeStepper->value(), UserDefaultsKeys::webViewIncreaseTextSize);
    UserDefaults::synchronize();
}

void NSPreferencesView::keyCaptureField(QRXKeyCaptureField *field, std::uint32_t didChangedKeyUsageKeycode)
{
    // Stored unsigned, as the key events carry it: no key is all bits set.
    const QVariant usage = QVariant::fromValue<qint64>(qint64(didChangedKeyUsageKeycode));
    if (field == m_screenshotKeyField)
        UserDefaults::setObject(usage, UserDefaultsKeys::screenshotHotKey);
    else if (field == m_recordScreenKeyField)
        UserDefaults::setObject(usage, UserDefaultsKeys::recordScreenHotKey);
    else
        return;
    UserDefaults::synchronize();
}
