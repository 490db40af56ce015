#include "widgets/NSMGWebView.h"

#include "platform/DispatchQueue.h"
#include "platform/Localization.h"
#include "platform/QRXAlert.h"
#include "platform/QRXWorkspace.h"
#include "platform/RegisteredHook.h"
#include "platform/ServiceSettings.h"
#include "platform/UserDefaults.h"

#include <QDesktopServices>
#include <QHostAddress>
#include <QVariantMap>

namespace {

const QString kProgramLinkPrefix = QStringLiteral("mgid://");
const QString kBlankAddress = QStringLiteral("about:blank");
const QStringList kVideoPlayerPaths = {QStringLiteral("/embed/"), QStringLiteral("/pyv_embed"), QStringLiteral("/v/")};
const QString kMailFormPage = QStringLiteral("en/send_form_email.php");
const QString kProgramDownloadPage = QStringLiteral("kit/Marrowgate");

RegisteredHook<void(const QString &link)> programLinkHandler{"NSMGWebView::setProgramLinkHandler"};
RegisteredHook<void(const QString &postString)> mailPostHandler{"NSMGWebView::setMailPostHandler"};
RegisteredHook<bool(const QUrl &address)> mailFormAddressCheck{"NSMGWebView::setMailFormAddressCheck"};

int portOf(const QUrl &url)
{
    return url.port(url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80);
}

// A page under the catalogue's address on its host, however the host is reached.
bool isCataloguePage(const QUrl &url, const QUrl &catalogue, const QString &page)
{
    return url.host().compare(catalogue.host(), Qt::CaseInsensitive) == 0
           && url.path(QUrl::FullyEncoded).startsWith(catalogue.path(QUrl::FullyEncoded) + page);
}

} // namespace

QString NSMGWebView::programLinkOfUrl(const QUrl &url)
{
    // A URL takes the all-digit host of "mgid://4242" for an IPv4 address
    // (0.0.16.146); the catalogue number is that address's value.
    QHostAddress address;
    if (url.scheme() != QLatin1String("mgid") || !address.setAddress(url.host()) || address.protocol() != QAbstractSocket::IPv4Protocol)
        return url.toString();
    return QStringLiteral("mgid://%1%2").arg(address.toIPv4Address()).arg(url.path(QUrl::FullyEncoded));
}

NSMGWebView::NSMGWebView(QWidget *parent)
    : QRXWebView(parent)
{
}

bool NSMGWebView::loadURLWithString(const QString &address)
{
    reloadWebViewTextZoom();
    if (m_hasLoaded && m_lastUrlString == address)
        return true;
    m_hasLoaded = QRXWebView::loadURLWithString(address);
    if (m_hasLoaded)
        m_lastUrlString = address;
    return m_hasLoaded;
}

void NSMGWebView::pageReplaced()
{
    m_hasLoaded = false;
    m_lastUrlString.clear();
}

void NSMGWebView::reloadWebViewTextZoom()
{
    setZoomTimes(UserDefaults::integerForKey(kIncreaseTextSizeKey, 0));
}

QColor NSMGWebView::navigationBarButtonsTextColor() const
{
    return QColor(27, 121, 250);
}

void NSMGWebView::setProgramLinkHandler(std::function<void(const QString &)> handler)
{
    programLinkHandler.set(std::move(handler));
}

void NSMGWebView::setMailPostHandler(std::function<void(const QString &)> handler)
{
    mailPostHandler.set(std::move(handler));
}

void NSMGWebView::setMailFormAddressCheck(std::function<bool(const QUrl &)> check)
{
    mailFormAddressCheck.set(std::move(check));
}

bool NSMGWebView::hostMatches(const QString &host, const QString &entry)
{
    if (host.isEmpty() || entry.isEmpty())
        return false;
    const QString lowerHost = host.toLower();
    const QString lowerEntry = entry.toLower();
    return lowerHost == lowerEntry || lowerHost.endsWith(QLatin1Char('.') + lowerEntry);
}

bool NSMGWebView::rowServesUrl(const HostRow &row, const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    const bool secure = scheme == QLatin1String("https");
    if (!secure && !(row.allowsHttp && scheme == QLatin1String("http")))
        return false;
    return portOf(url) == (row.port > 0 ? row.port : secure ? 443 : 80);
}

QList<NSMGWebView::HostRow> NSMGWebView::webViewHostTable()
{
    QList<HostRow> rows;
    // The catalogue server's forum stays inside, as the catalogue is served,
    // but not its registration.
    const QUrl catalogue(ServiceSettings::catalogueServerURL());
    if (!catalogue.host().isEmpty())
        rows.append({catalogue.host(), QStringLiteral("inside"), QStringLiteral("action=register"),
                     catalogue.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0, catalogue.port(0)});
    for (const QVariant &value : UserDefaults::arrayForKey(kWebViewHostTable)) {
        const QVariantMap row = value.toMap();
        const HostRow parsed{row.value(QStringLiteral("host")).toString().trimmed(),
                             row.value(QStringLiteral("rule")).toString(),
                             row.value(QStringLiteral("marker")).toString(),
                             row.value(QStringLiteral("http")).toBool(),
                             row.value(QStringLiteral("port")).toInt()};
        if (!parsed.host.isEmpty())
            rows.append(parsed);
    }
    return rows;
}

NSMGWebView::Navigation NSMGWebView::shouldLoadUrl(const QUrl &url, const std::optional<QByteArray> &httpBody,
                                                   bool allowEverything)
{
    const QString address = url.toString(QUrl::FullyEncoded);
    // A marker is looked for in the address decoded, every escape, in any letters:
    // however the page spells it.
    const QString decodedAddress = QUrl::fromPercentEncoding(address.toUtf8());
    const QString host = url.host();
    const bool isWeb = isWebAddress(url);
    const QList<HostRow> table = webViewHostTable();

    // The video site first: only its player pages may play inside.
    for (const HostRow &row : table) {
        if (row.rule != QLatin1String("video") || !isWeb || !hostMatches(host, row.host))
            continue;
        const bool isPlayer = rowServesUrl(row, url)
                              && host.compare(QStringLiteral("www.") + row.host, Qt::CaseInsensitive) == 0
                              && std::any_of(kVideoPlayerPaths.begin(), kVideoPlayerPaths.end(),
                                             [&](const QString &path) { return url.path().startsWith(path); });
        return isPlayer ? Navigation::StayInside : Navigation::OpenInBrowser;
    }
    if (address == kBlankAddress || (allowEverything && isWeb))
        return Navigation::StayInside;
    if (address.startsWith(kProgramLinkPrefix))
        return Navigation::OpenInProgram;
    if (address.startsWith(kCrossTieScheme))
        return Navigation::HandOff;
    if (!isWeb)
        return Navigation::Refuse;

    const QUrl catalogue(ServiceSettings::catalogueServerURL());
    if (!catalogue.host().isEmpty()) {
        if (isCataloguePage(url, catalogue, kMailFormPage)) {
            // Only the mail form's own address, and only where its sender sends.
            const bool isMailForm = url.scheme().compare(catalogue.scheme(), Qt::CaseInsensitive) == 0
                                    && portOf(url) == portOf(catalogue);
            const auto check = mailFormAddressCheck.get();
            const bool sendable = isMailForm && check && (*check)(url);
            return httpBody && sendable ? Navigation::SendMail : Navigation::Refuse;
        }
        if (isCataloguePage(url, catalogue, kProgramDownloadPage))
            return Navigation::DownloadWarning;
    }
    for (const HostRow &row : table) {
        if (row.rule == QLatin1String("video") || !hostMatches(host, row.host))
            continue;
        if (row.rule == QLatin1String("inside")) {
            // The host's pages served otherwise are still the host's: the browser shows them.
            const bool marked = !row.marker.isEmpty() && decodedAddress.contains(row.marker, Qt::CaseInsensitive);
            return rowServesUrl(row, url) && !marked ? Navigation::StayInside : Navigation::OpenInBrowser;
        }
        if (row.rule == QLatin1String("browser"))
            return Navigation::OpenInBrowser;
        if (row.rule == QLatin1String("donate"))
            return Navigation::DonationNotice;
        return Navigation::Refuse;
    }
    return Navigation::Refuse;
}

bool NSMGWebView::followNavigation(const QUrl &url, const std::optional<QByteArray> &httpBody)
{
    const Navigation navigation = shouldLoadUrl(url, httpBody, m_allowEverything);
    // What a navigation leads to happens after the engine has its answer:
    // an alert's own event loop must not run inside the engine's question.
    switch (navigation) {
    case Navigation::StayInside:
        return true;
    case Navigation::OpenInBrowser:
        DispatchQueue::dispatchBlockInMainQueue([url] { QRXWorkspace::openWebAddress(url); });
        break;
    case Navigation::OpenInProgram:
        DispatchQueue::dispatchBlockInMainQueue([link = programLinkOfUrl(url)] {
            if (const auto handler = programLinkHandler.get())
                (*handler)(link);
        });
        break;
    case Navigation::HandOff:
        DispatchQueue::dispatchBlockInMainQueue([url] { QDesktopServices::openUrl(url); });
        break;
    case Navigation::SendMail:
        if (const auto handler = mailPostHandler.get()) {
            // The mail form answers in up to seconds: never on the main thread.
            DispatchQueue::dispatchQueueWithName(DispatchQueue::queueLabel(QStringLiteral("webViewMailPost")),
                                                 DispatchQueue::PriorityNormal, false,
                                                 [handler, post = QString::fromUtf8(*httpBody)] { (*handler)(post); });
        }
        break;
    case Navigation::DonationNotice:
        DispatchQueue::dispatchBlockInMainQueue([] {
            QRXAlert::showAlertOfType(AlertTypeNotice, MGLocalized("If you want to donate to us, please go to the Help tab and press Donate."));
        });
        break;
    case Navigation::DownloadWarning:
        DispatchQueue::dispatchBlockInMainQueue([] {
            QRXAlert::showAlertOfType(AlertTypeWarning,
                                      MGLocalized("\"I'm sorry, Dave. I'm afraid I can't do that.\"\n\n%1")
                                          .arg(MGLocalized("You don't need to download the Marrowgate. You already have it!")));
        });
        break;
    case Navigation::Refuse:
        break;
    }
    return false;
}

bool NSMGWebView::allowsFrameNavigation(const QUrl &url)
{
    return shouldLoadUrl(url, std::nullopt, m_allowEverything) == Navigation::StayInside;
}
