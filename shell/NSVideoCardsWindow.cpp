#include "shell/NSVideoCardsWindow.h"

#include "platform/DispatchQueue.h"
#include "platform/Localization.h"
#include "platform/QRXAlert.h"
#include "platform/QRXComputerInformation.h"
#include "platform/ServiceSettings.h"
#include "platform/SystemTexts.h"
#include "server/NSGoogleAnalytics.h"
#include "server/NSMarrowgateClient.h"
#include "shell/DonationLinks.h"

#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Below this a card can't hold what a game draws.
constexpr qint64 kSmallestMemory = 64;

enum Column { CardColumn = 0, DiagnosisColumn = 1 };

bool hasMemorySize(const QRXVideoCard &card)
{
    return card.memorySizeInMegabytes().isValid();
}

// An external card's diagnosis by the computer's support for external GPUs;
// nothing when the card is then judged like an internal one.
std::optional<QString> externalGpuError(const NSVideoCardsWindow::ComputerFacts &facts)
{
    switch (facts.externalGpuCompatibility) {
    case QRXComputerInformation::ExternalGpuHackV1:
    case QRXComputerInformation::ExternalGpuHackV2:
        return MGLocalized("Warning: You will need a hack to use it");
    case QRXComputerInformation::ExternalGpuSupported:
        if (facts.purgeWranglerNeeded)
            return MGLocalized("Warning: You need purge-wrangler to use it");
        return std::nullopt;
    default:
        return MGLocalized("Error: No support to eGPUs");
    }
}

using HelpAction = NSVideoCardsWindow::HelpAction;

HelpAction searchFor(const QString &query)
{
    HelpAction help;
    help.kind = HelpAction::Search;
    help.text = query;
    return help;
}

HelpAction openPage(const QString &address, const QString &settingName)
{
    HelpAction help;
    help.kind = HelpAction::OpenPage;
    help.text = address;
    help.settingName = settingName;
    return help;
}

HelpAction alertWith(const QString &message, int alertType)
{
    HelpAction help;
    help.kind = HelpAction::Alert;
    help.text = message;
    help.alertType = alertType;
    return help;
}

} // namespace

NSVideoCardsWindow::NSVideoCardsWindow(std::shared_ptr<NSMarrowgateClient> client, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_catalogue(std::move(client))
    , m_table(new QTableWidget(0, 2, this))
{
    setWindowTitle(MGLocalized("Video Cards"));
    resize(720, 260);
    m_table->setHorizontalHeaderLabels({MGLocalized("Video Card"), MGLocalized("Diagnosis")});
    m_table->horizontalHeader()->setSectionResizeMode(CardColumn, QHeaderView::Stretch);
    m_table->horizontalHeader()->setSectionResizeMode(DiagnosisColumn, QHeaderView::Stretch);
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(m_table, &QTableWidget::cellClicked, this,
            [this](int row, int column) { tableViewShouldEditTableColumnRow(column, row); });
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(MGLocalized("Click a video card for help with its issue.")));
    layout->addWidget(m_table);
}

NSVideoCardsWindow::ComputerFacts NSVideoCardsWindow::currentComputerFacts()
{
    return {QRXComputerInformation::macOsCompatibilityWithExternalGPU(), QRXComputerInformation::isPurgeWranglerNeeded(),
            QRXComputerInformation::macModel()};
}

void NSVideoCardsWindow::setComputerFactsProvider(std::function<ComputerFacts()> provider)
{
    m_factsProvider = std::move(provider);
    if (m_loaded)
        reloadTable();
}

NSVideoCardsWindow::ComputerFacts NSVideoCardsWindow::computerFacts() const
{
    return m_factsProvider ? m_factsProvider() : currentComputerFacts();
}

std::optional<NSVideoCardsWindow::DetectionProblem> NSVideoCardsWindow::detectionProblemOfVideoCard(const QRXVideoCard &card)
{
    const bool device = !card.deviceID().isEmpty();
    const bool vendor = !card.vendorID().isEmpty();
    if (!device && vendor)
        return DetectionProblem{DetectionProblem::DeviceID, MGLocalized("Your video card device ID could not be detected.")};
    if (!device)
        return DetectionProblem{DetectionProblem::VendorAndDeviceID,
                                MGLocalized("Your video card vendor and device ID could not be detected.")};
    if (!vendor)
        return DetectionProblem{DetectionProblem::VendorID, MGLocalized("Your video card vendor ID could not be detected.")};
    if (card.type().isEmpty())
        return DetectionProblem{DetectionProblem::Type, MGLocalized("Your video card type could not be detected.")};
    if (!hasMemorySize(card))
        return DetectionProblem{DetectionProblem::MemorySize, MGLocalized("Your video card memory size could not be detected.")};
    return std::nullopt;
}

QString NSVideoCardsWindow::errorInVideoCard(const QRXVideoCard &card) const
{
    return errorInVideoCard(card, computerFacts());
}

QString NSVideoCardsWindow::errorInVideoCard(const QRXVideoCard &card, const ComputerFacts &facts)
{
    if (card.isExternalGpu()) {
        if (const std::optional<QString> error = externalGpuError(facts))
            return *error;
    }
    if (!card.kextLoaded())
        return SystemTexts::videoCardDriverNotLoadedError();
    if (card.vendorID().isEmpty())
        return MGLocalized("Error: Invalid Vendor ID");
    if (card.name().isEmpty())
        return SystemTexts::videoCardNotUsedError();
    if (card.isVirtualMachineVideoCard())
        return MGLocalized("Warning: Virtual machines have a worse performance");
    if (!hasMemorySize(card))
        return MGLocalized("Error: Memory size not found");
    const qint64 memory = card.memorySizeInMegabytes().toLongLong();
    if (memory < kSmallestMemory)
        return MGLocalized("Error: Invalid memory size (%1 MB)").arg(memory);
    if (!card.supportsMetal())
        return SystemTexts::videoCardGraphicsInterfaceWarning();
    return {};
}

NSVideoCardsWindow::HelpAction NSVideoCardsWindow::helpForVideoCard(const QRXVideoCard &card, const ComputerFacts &facts)
{
    if (card.isExternalGpu()) {
        switch (facts.externalGpuCompatibility) {
        case QRXComputerInformation::ExternalGpuHackV1:
            return openPage(ServiceSettings::externalGpuSetupGuideURL(), ServiceSettings::kExternalGpuSetupGuideURL);
        case QRXComputerInformation::ExternalGpuHackV2:
            return openPage(ServiceSettings::externalGpuSupportArticleURL(), ServiceSettings::kExternalGpuSupportArticleURL);
        case QRXComputerInformation::ExternalGpuSupported:
            if (facts.purgeWranglerNeeded)
                return openPage(ServiceSettings::externalGpuPatchForumURL(), ServiceSettings::kExternalGpuPatchForumURL);
            return {};
        default:
            return alertWith(MGLocalized("Your computer has no support to eGPUs, even unofficially."), AlertTypeError);
        }
    }
    const QString device = card.deviceID();
    const QString vendor = card.vendorID();
    if (device.isEmpty() || vendor.isEmpty())
        return searchFor(QStringLiteral("%1 site:%2").arg(facts.macModel, ServiceSettings::platformSupportHost()));
    if (!card.kextLoaded())
        return searchFor(QStringLiteral("\"%1\" \"%2\" kext").arg(device, vendor));
    if (card.name().isEmpty())
        return searchFor(QStringLiteral("\"%1\" \"%2\"").arg(device, vendor));
    if (card.isVirtualMachineVideoCard())
        return searchFor(QStringLiteral("\"%1\" gaming").arg(card.vendor()));
    if (!hasMemorySize(card) || card.memorySizeInMegabytes().toLongLong() < kSmallestMemory)
        return searchFor(QStringLiteral("\"%1\" memory size").arg(card.name()));
    if (!card.supportsMetal())
        return alertWith(SystemTexts::videoCardGraphicsInterfaceExplanation(), AlertTypeInformation);
    return {};
}

QString NSVideoCardsWindow::searchAddressForQuery(const QString &query)
{
    const QString search = ServiceSettings::webSearchURL();
    if (search.isEmpty())
        return {};
    // The query is one encoded value: nothing in a card's name or the
    // computer's model can add a parameter or change the address.
    return search + QString::fromLatin1(QUrl::toPercentEncoding(query));
}

bool NSVideoCardsWindow::searchInGoogleFor(const QString &query)
{
    return DonationLinks::openURLWithString(searchAddressForQuery(query), ServiceSettings::kWebSearchURL);
}

void NSVideoCardsWindow::launchWindow()
{
    show();
    raise();
    activateWindow();
    if (m_loaded)
        return;
    m_loaded = true;
    m_videoCards = QRXVideoCardManager::videoCards();
    reloadTable();
    QPointer<NSVideoCardsWindow> self = this;
    DispatchQueue::dispatchQueueWithName(DispatchQueue::queueLabel(QStringLiteral("videoCardsWindowReport")),
                                         DispatchQueue::PriorityNormal, false, [self, cards = m_videoCards, catalogue = m_catalogue, analytics = m_analytics] {
                                             reportDetectionProblems(cards, *catalogue, analytics);
                                             DispatchQueue::dispatchBlockInMainQueue([self] {
                                                 if (self)
                                                     emit self->detectionProblemsReported();
                                             });
                                         });
}

void NSVideoCardsWindow::reportDetectionProblems(const QList<QRXVideoCard> &cards, NSMarrowgateClient &catalogue,
                                                 const NSGoogleAnalytics &analytics)
{
    for (const QRXVideoCard &card : cards) {
        const std::optional<DetectionProblem> problem = detectionProblemOfVideoCard(card);
        if (!problem)
            continue;
        switch (problem->kind) {
        case DetectionProblem::DeviceID:
            analytics.sendVideoCardDeviceIDErrorForVideoCard(card);
            break;
        case DetectionProblem::VendorAndDeviceID:
            analytics.sendVideoCardVendorAndDeviceIDErrorForVideoCard(card);
            break;
        case DetectionProblem::VendorID:
            analytics.sendVideoCardVendorIDErrorForVideoCard(card);
            break;
        case DetectionProblem::Type:
            analytics.sendVideoCardTypeErrorForVideoCard(card);
            break;
        case DetectionProblem::MemorySize:
            analytics.sendVideoCardMemorySizeErrorForVideoCard(card);
            break;
        }
        catalogue.marrowgateVersionMeetsVideoCardRequirementAlertWithMessage(problem->message);
    }
}

int NSVideoCardsWindow::numberOfRowsInTableView() const
{
    return int(m_videoCards.size());
}

QString NSVideoCardsWindow::tableViewObjectValue(int column, int row) const
{
    if (row < 0 || row >= m_videoCards.size())
        return {};
    const QRXVideoCard &card = m_videoCards.at(row);
    if (column == CardColumn)
        return card.descriptiveName();
    const QString error = errorInVideoCard(card);
    if (error.isNull())
        return QStringLiteral("<span style=\"color: #2e9d36;\">\u2713</span> %1").arg(MGLocalized("No issues").toHtmlEscaped());
    return QStringLiteral("<span style=\"color: #d62b2b;\">\u2715</span> %1").arg(error.toHtmlEscaped());
}

bool NSVideoCardsWindow::tableViewShouldEditTableColumnRow(int column, int row)
{
    Q_UNUSED(column);
    if (row < 0 || row >= m_videoCards.size())
        return false;
    const HelpAction help = helpForVideoCard(m_videoCards.at(row), computerFacts());
    switch (help.kind) {
    case HelpAction::OpenPage:
        DonationLinks::openURLWithString(help.text, help.settingName);
        break;
    case HelpAction::Search:
        searchInGoogleFor(help.text);
        break;
    case HelpAction::Alert:
        QRXAlert::showAlertOfType(help.alertType, help.text);
        break;
    case HelpAction::Nothing:
        break;
    }
    return false;
}

void NSVideoCardsWindow::reloadTable()
{
    m_table->clearContents();
    m_table->setRowCount(numberOfRowsInTableView());
    for (int row = 0; row < numberOfRowsInTableView(); ++row) {
        m_table->setItem(row, CardColumn, new QTableWidgetItem(tableViewObjectValue(CardColumn, row)));
        // The marks carry the colour; the words keep the table's own.
        auto *diagnosis = new QLabel(tableViewObjectValue(DiagnosisColumn, row));
        diagnosis->setTextFormat(Qt::RichText);
        diagnosis->setContentsMargins(4, 0, 4, 0);
        diagnosis->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_table->setItem(row, DiagnosisColumn, new QTableWidgetItem);
        m_table->setCellWidget(row, DiagnosisColumn, diagnosis);
    }
}
