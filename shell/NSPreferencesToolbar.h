#pragma once

#include <QList>
#include <QPointer>
#include <QStackedWidget>
#include <QToolBar>

class QAction;
class QStackedWidget;

// The preferences window's toolbar: one item a page, the item of the page
// shown marked.
class NSPreferencesToolbar : public QToolBar
{
    Q_OBJECT

public:
    enum Page : int { AccessibilityPage = 0, AppsFoldersPage, CustomizePage, DeveloperPage, ScreenCapturePage, HomeTabPage };

    static inline const QString accessibilityIdentifier = QStringLiteral("Accessibility");
    static inline const QString appsFoldersIdentifier = QStringLiteral("Apps Folders");
    static inline const QString customizeIdentifier = QStringLiteral("Customize");
    static inline const QString developerIdentifier = QStringLiteral("Developer");
    static inline const QString screenCaptureIdentifier = QStringLiteral("Screen Capture");
    static inline const QString homeTabIdentifier = QStringLiteral("Home Tab");

    explicit NSPreferencesToolbar(QWidget *parent = nullptr);

    QAction *accessibilityItem() const { return m_items.at(AccessibilityPage); }
    QAction *appsFoldersItem() const { return m_items.at(AppsFoldersPage); }
    QAction *customizeItem() const { return m_items.at(CustomizePage); }
    QAction *developerItem() const { return m_items.at(DeveloperPage); }
    QAction *screenCaptureItem() const { return m_items.at(ScreenCapturePage); }
    QAction *homeTabItem() const { return m_items.at(HomeTabPage); }
    QStackedWidget *toolbarTabView() const { return m_toolbarTabView; }
    void setToolbarTabView(QStackedWidget *tabView) { m_toolbarTabView = tabView; }

    // Selects "Accessibility" and gives three items the system's icons.
    void awakeFromNib();
    // The identifier's item is marked and the page of the index shown.
    void selectTabWithIndex(qint64 index, const QString &identifier);
    QString selectedItemIdentifier() const;
    // The item of an identifier; null for none.
    QAction *itemWithIdentifier(const QString &identifier) const;

    void showAccessibilityView();
    void showAppsFoldersView();
    void showCustomizeView();
    void showDeveloperView();
    void showScreenCaptureView();
    void showHomeTabView();

private:
    QList<QAction *> m_items;
    QPointer<QStackedWidget> m_toolbarTabView;
};
