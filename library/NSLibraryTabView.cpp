#include "library/NSLibraryTabView.h"

#include "library/NSAppsArray.h"
#include "model/NSPortDataLoader.h"
#include "model/PortKind.h"
#include "platform/Localization.h"
#include "platform/UserDefaults.h"
#include "shell/widgets/NSColoredButton.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

// One layout's page; its port page buttons stay hidden while no entry is shown.
QWidget *makeLayoutPage(const QString &title, const QList<NSColoredButton *> &buttons)
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    auto *label = new QLabel(title, page);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label, 1);
    for (NSColoredButton *button : buttons) {
        button->setParent(page);
        button->hide();
        layout->addWidget(button);
    }
    return page;
}

} // namespace

NSLibraryTabView::NSLibraryTabView(QWidget *parent)
    : QStackedWidget(parent)
    , m_appsArray(std::make_unique<NSAppsArray>())
    , m_actionButton(new NSColoredButton(MGLocalized("Install")))
    , m_trailerButton(new NSColoredButton(MGLocalized("Trailer")))
    , m_collectionActionButton(new NSColoredButton(MGLocalized("Install")))
    , m_collectionTrailerButton(new NSColoredButton(MGLocalized("Trailer")))
    , m_collectionBottomButton(new NSColoredButton(MGLocalized("New Custom Port")))
{
    addWidget(makeLayoutPage(MGLocalized("Library"), {m_actionButton, m_trailerButton}));
    addWidget(makeLayoutPage(MGLocalized("Library"), {m_collectionBottomButton}));
    addWidget(makeLayoutPage(QString(), {m_collectionActionButton, m_collectionTrailerButton}));
    setCurrentIndex(1);
    // The first load of the local list shows no progress: the panel isn't registered yet.
    m_appsArray->loadLocalApps();
}

NSLibraryTabView::~NSLibraryTabView() = default;

bool NSLibraryTabView::isUsingClassicLayout() const
{
    return UserDefaults::boolForKey(QStringLiteral("Use old Library"), false);
}

void NSLibraryTabView::showPortDescriptionTab()
{
    selectTabViewItemAtIndex(isUsingClassicLayout() ? 0 : 2);
}

QVariantList NSLibraryTabView::wineskinWrappersInLocalTab() const
{
    QVariantList wrappers;
    for (const QVariant &entry : m_appsArray->localAppsArray()) {
        const int kind = NSPortDataLoader::portTypeForWrapper(entry.toMap().value(NSAppsArray::pathKey).toString());
        if (kind == PortKindWineskinNew || kind == PortKindWineskin)
            wrappers.append(entry);
    }
    return wrappers;
}

void NSLibraryTabView::addPort(const QString &path)
{
    m_appsArray->addLocalPort(path);
}
