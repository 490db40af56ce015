#include "shell/NSPreferencesToolbar.h"

#include "platform/Localization.h"

#include <QAction>
#include <QActionGroup>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QIcon>
#include <QStackedWidget>
#include <QStyle>

namespace {

struct ItemDescription
{
    const QString &identifier;
    QStyle::StandardPixmap icon;
};

// An icon file of the system; the item keeps its own image when it can't be had.
void setItemImageFromFile(QAction *item, const QString &path)
{
    if (!QFileInfo::exists(path))
        return;
    const QIcon icon(path);
    if (!icon.availableSizes().isEmpty() || !icon.pixmap(32).isNull())
        item->setIcon(icon);
}

} // namespace

NSPreferencesToolbar::NSPreferencesToolbar(QWidget *parent)
    : QToolBar(parent)
{
    setMovable(false);
    setFloatable(false);
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setIconSize(QSize(32, 32));
    auto *group = new QActionGroup(this);
    group->setExclusive(true);
    const ItemDescription items[] = {
        {accessibilityIdentifier, QStyle::SP_FileDialogInfoView},
        {appsFoldersIdentifier, QStyle::SP_DirIcon},
        {customizeIdentifier, QStyle::SP_DesktopIcon},
        {developerIdentifier, QStyle::SP_ComputerIcon},
        {screenCaptureIdentifier, QStyle::SP_DriveDVDIcon},
        {homeTabIdentifier, QStyle::SP_DirHomeIcon},
    };
    for (const ItemDescription &description : items) {
        QAction *item = addAction(style()->standardIcon(description.icon),
                                  MGLocalized(description.identifier.toUtf8().constData()));
        item->setObjectName(description.identifier);
        item->setData(description.identifier);
        item->setCheckable(true);
        group->addAction(item);
        m_items.append(item);
    }
    connect(accessibilityItem(), &QAction::triggered, this, &NSPreferencesToolbar::showAccessibilityView);
    connect(appsFoldersItem(), &QAction::triggered, this, &NSPreferencesToolbar::showAppsFoldersView);
    connect(customizeItem(), &QAction::triggered, this, &NSPreferencesToolbar::showCustomizeView);
    connect(developerItem(), &QAction::triggered, this, &NSPreferencesToolbar::showDeveloperView);
    connect(screenCaptureItem(), &QAction::triggered, this, &NSPreferencesToolbar::showScreenCaptureView);
    connect(homeTabItem(), &QAction::triggered, this, &NSPreferencesToolbar::showHomeTabView);
}

void NSPreferencesToolbar::awakeFromNib()
{
    selectTabWithIndex(AccessibilityPage, accessibilityIdentifier);
    setItemImageFromFile(accessibilityItem(), QStringLiteral("/System/Library/PreferencePanes/UniversalAccessPref.prefPane/"
                                                             "Contents/Resources/UniversalAccessPref.icns"));
    const QFileInfo applications(QStringLiteral("/Applications/"));
    if (applications.isDir())
        appsFoldersItem()->setIcon(QFileIconProvider().icon(applications));
    setItemImageFromFile(developerItem(),
                         QStringLiteral("/System/Library/PreferencePanes/Displays.prefPane/Contents/Resources/Displays.icns"));
}

QAction *NSPreferencesToolbar::itemWithIdentifier(const QString &identifier) const
{
    for (QAction *item : m_items) {
        if (item->data().toString() == identifier)
            return item;
    }
    return nullptr;
}

void NSPreferencesToolbar::selectTabWithIndex(qint64 index, const QString &identifier)
{
    if (QAction *item = itemWithIdentifier(identifier))
        item->setChecked(true);
    if (m_toolbarTabView && index >= 0 && index < m_toolbarTabView->count())
        m_toolbarTabView->setCurrentIndex(int(index));
}

QString NSPreferencesToolbar::selectedItemIdentifier() const
{
    for (QAction *item : m_items) {
        if (item->isChecked())
            return item->data().toString();
    }
    return QString();
}

void NSPreferencesToolbar::showAccessibilityView()
{
    selectTabWithIndex(AccessibilityPage, accessibilityIdentifier);
}

void NSPreferencesToolbar::showAppsFoldersView()
{
    selectTabWithIndex(AppsFoldersPage, appsFoldersIdentifier);
}

void NSPreferencesToolbar::showCustomizeView()
{
    selectTabWithIndex(CustomizePage, customizeIdentifier);
}

void NSPreferencesToolbar::showDeveloperView()
{
    selectTabWithIndex(DeveloperPage, developerIdentifier);
}

void NSPreferencesToolbar::showScreenCaptureView()
{
    selectTabWithIndex(ScreenCapturePage, screenCaptureIdentifier);
}

void NSPreferencesToolbar::showHomeTabView()
{
    selectTabWithIndex(HomeTabPage, homeTabIdentifier);
}
