#pragma once

#include "library/NSLibraryView.h"

#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>

class CatalogueEntriesBuffer;
class NSGoogleAnalytics;
class QBoxLayout;
class QLineEdit;

// What the two library layouts share: the local/server switch, the search
// field and the port page. The layouts differ in how they lay the entries out
// and where their port page stands.
class NSLibraryViewBase : public QWidget, public NSLibraryView
{
    Q_OBJECT

public:
    explicit NSLibraryViewBase(NSLibraryTabView *controller, QWidget *parent = nullptr);

    // The port page is made when first asked for (from any thread; it is
    // built on the main one).
    NSDescriptionView *gameDescriptionView() const override;
    bool hasDescriptionView() const { return m_descriptionView != nullptr; }
    // Called with the port page once it is made: at once when it is.
    void whenDescriptionViewBuilt(std::function<void(NSDescriptionView *)> wiring);
    NSSegmentedControl *localServerSwitch() const override { return m_localServerSwitch; }
    QString searchText() const override;

    QLineEdit *searchField() const { return m_searchField; }
    // The controls of the tab controller that stand in the layout in use.
    void takeSharedControls(const QList<QWidget *> &controls);

    // The catalogue entries its controller keeps for its views and pages.
    const std::shared_ptr<CatalogueEntriesBuffer> &catalogueEntries() const;
    // The buffered catalogue entry of the id, built and buffered when there is
    // none yet; nothing when it can't be built. Asks the catalogue service,
    // telling the analytics: never on the main thread.
    static std::shared_ptr<NSAppData> bufferedServerEntry(CatalogueEntriesBuffer &entries, const QVariant &appID,
                                                          const NSGoogleAnalytics &analytics);
    // The text the views show for an entry without a name.
    static QString noNamePlaceholder();
    // Whether the date, written "dd/MM/yyyy", is less than a week ago or later.
    static bool isRecentDate(const QVariant &date);

    // The shared progress panel, at the priority given; nothing without one.
    static void showProgressMessage(const QString &message, qint32 priority);
    static void closeProgress(qint32 priority);
    // "Loading app description..." while an entry is built for the page.
    static void showDescriptionProgress();
    static void closeDescriptionProgress();

protected:
    NSLibraryTabView *controller() const { return m_controller; }
    QBoxLayout *headerLayout() const { return m_header; }
    bool isShowingServerList() const;
    // What the empty page shows for the tab in use: no entry, only the tab.
    std::shared_ptr<NSAppData> placeholderEntry() const;
    // Puts the port page just made in its layout.
    virtual void placeDescriptionView(NSDescriptionView *page) { Q_UNUSED(page); }

private:
    NSLibraryTabView *m_controller;
    NSSegmentedControl *m_localServerSwitch;
    QLineEdit *m_searchField;
    NSDescriptionView *buildDescriptionView();

    NSDescriptionView *m_descriptionView = nullptr;
    std::function<void(NSDescriptionView *)> m_descriptionViewWiring;
    QBoxLayout *m_header;
    QBoxLayout *m_sharedSlot;
};
