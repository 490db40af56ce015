#include "library/NSLibraryTabView.h"

#include "library/NSAppsArray.h"
#include "library/NSDescriptionView.h"
#include "model/WrapperFileNames.h"
#include "platform/AtomicFile.h"
#include "model/NSPathUtilities.h"
#include "model/NSWineskinPortData.h"
#include "platform/QRXAlert.h"
#include "model/NSPortDataLoader.h"
#include "model/PortKind.h"
#include "platform/Localization.h"
#include "platform/UserDefaults.h"
#include "shell/widgets/NSColoredButton.h"

#include <QComboBox>
#include <QFileInfo>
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
    m_descriptionView = new NSDescriptionView(this);
    m_descriptionView->hide();
    setCurrentIndex(1);
    // The first load of the local list shows no progress: the panel isn't registered yet.
    m_appsArray->loadLocalAppsBlock({});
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
    m_appsArray->addLocalPort(path, {});
}

QString NSLibraryTabView::portToRunExecutableFile(const QString &path)
{
    const QString container = NSPathUtilities::portPathOfExeFile(path);
    if (!container.isEmpty())
        return container;

    const QVariantList ports = wineskinWrappersInLocalTab();
    if (ports.isEmpty()) {
        QRXAlert::showAlertOfType(
            AlertTypeWarning,
            MGLocalized("In order to run an executable or installer you need to create a port first. Open the Library "
                        "tab and check if you can find the application that you are trying to install. In case you find "
                        "it, install it. In case you don't find it, try creating a custom port, using a "
                        "Steambuild/Originbuild or contacting us throught the Help tab."));
        return {};
    }
    QStringList names;
    for (const QVariant &port : ports)
        names.append(port.toMap().value(NSAppsArray::nameKey).toString());
    int chosen = -1;
    const int answer = QRXAlert::runThreadSafeModalWithAlert([&](QRXModalAlert &alert) {
        alert.setMessageText(MGLocalized("Running executable"));
        alert.setInformativeText(MGLocalized("Inside which port do you want to run %1?").arg(QFileInfo(path).fileName()));
        alert.addButtonWithTitle(MGLocalized("OK"));
        alert.addButtonWithTitle(MGLocalized("Cancel"));
        auto *box = new QComboBox;
        box->addItems(names);
        box->setEditable(false);
        box->setCurrentIndex(0);
        QObject::connect(box, &QComboBox::currentIndexChanged, box, [&chosen](int index) { chosen = index; });
        chosen = 0;
        alert.setAccessoryView(box);
    });
    if (answer != ModalResponseFirstButton || chosen < 0 || chosen >= ports.size())
        return {};
    return ports.at(chosen).toMap().value(NSAppsArray::pathKey).toString();
}

std::optional<NSWineskinPortData> NSLibraryTabView::portDataForWsiFileAtPath(const QString &path)
{
    std::optional<NSWineskinPortData> description = NSWineskinPortData::initWithWsiAtPath(path, false, false);
    if (!description) {
        QRXAlert::showAlertOfType(AlertTypeError, MGLocalized("That WSI file is corrupted or the format is invalid!"));
        return std::nullopt;
    }
    if (!description->fromDatabase()) {
        const int answer = QRXAlert::runThreadSafeModalWithAlert([](QRXModalAlert &alert) {
            alert.setAlertType(AlertTypeWarning);
            alert.setMessageText(MGLocalized(
                "That port wasn't downloaded directly from our server. It might contain download links to malicious "
                "software which can damage your computer and steal personal data. There is also no warranty that this "
                "port is going to work properly."));
            alert.addButtonWithTitle(MGLocalized("Cancel"));
            alert.addButtonWithTitle(MGLocalized("Install it anyway"));
        });
        if (answer != ModalResponseSecondButton)
            return std::nullopt;
    }
    return description;
}

void NSLibraryTabView::installWsiFile(const QString &path)
{
    const std::optional<NSWineskinPortData> description = portDataForWsiFileAtPath(path);
    if (!description || !m_portInstaller)
        return;
    const QString wrapper = m_portInstaller(*description);
    if (wrapper.isEmpty())
        return;
    addPort(wrapper);
    // A port of its own keeps the description it came from; a dependent one
    // lives in its host, which keeps its own.
    if (description->dependencyID() < 2
        && !AtomicFile::writeData(wrapper + QLatin1Char('/') + WrapperFileNames::installedDescription, description->wsi2()))
        QRXAlert::showAlertOfType(AlertTypeWarning, MGLocalized("The description of \"%1\" couldn't be kept in it.").arg(wrapper));
}
