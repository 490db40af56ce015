#include "server/NSGoogleAnalytics.h"

#include "platform/AppInfo.h"
#include "platform/DispatchQueue.h"
#include "platform/QRXComputerInformation.h"
#include "platform/ServiceSettings.h"
#include "platform/UserDefaults.h"
#include "platform/UserDefaultsKeys.h"
#include "server/NSWebUtilities.h"

#include <QGuiApplication>
#include <QLocale>
#include <QMutex>
#include <QRandomGenerator>
#include <QScreen>
#include <QUuid>

namespace {

constexpr double kPostTimeout = 2.0;
const QString &kOptOutKey = UserDefaultsKeys::disableGoogleAnalyticsAPI;
const QString &kClientIdKey = UserDefaultsKeys::uuid;
const QString kNotSet = QStringLiteral("(not set)");

bool optedOut()
{
    return UserDefaults::boolForKey(kOptOutKey, false);
}

QString screenSize()
{
    return DispatchQueue::returnThreadSafeBlock<QString>([] {
        const QScreen *screen = qobject_cast<QGuiApplication *>(QCoreApplication::instance()) ? QGuiApplication::primaryScreen() : nullptr;
        if (!screen)
            return QStringLiteral("0x0");
        const QRect frame = screen->geometry();
        return QStringLiteral("%1x%2").arg(frame.x() + frame.width()).arg(frame.y() + frame.height());
    }, QStringLiteral("0x0")); // no screen to ask once the program is ending
}

QString operatingSystem()
{
#ifdef Q_OS_MACOS
    return QStringLiteral("macOS %1").arg(QRXComputerInformation::macOsVersion());
#else
    // The real system is reported, not the macOS the version rules are answered against.
    const QString description = QRXComputerInformation::operatingSystemDescription();
    return description.isEmpty() ? kNotSet : description;
#endif
}

QString orNull(const QString &text)
{
    return text.isNull() ? QStringLiteral("(null)") : text;
}

QString dictionaryText(const QRXVideoCard &card, const char *key)
{
    const QVariant value = card.dictionary().value(QString::fromLatin1(key));
    if (value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QStringLiteral(", "));
    if (value.typeId() == QMetaType::QVariantMap)
        return value.toMap().keys().join(QStringLiteral(", "));
    return orNull(value.isValid() ? value.toString() : QString());
}

QString keysOf(const QRXVideoCard &card)
{
    return card.dictionary().keys().join(QStringLiteral(", "));
}

}

struct NSGoogleAnalytics::State
{
    bool sendsNothing = false;
    mutable QMutex mutex;
    QString clientId;
    VideoCardProvider cardProvider;
};

NSGoogleAnalytics::NSGoogleAnalytics(VideoCardProvider provider)
    : m_state(std::make_shared<State>())
{
    m_state->cardProvider = std::move(provider);
}

NSGoogleAnalytics::NSGoogleAnalytics(std::shared_ptr<State> state)
    : m_state(std::move(state))
{
}

NSGoogleAnalytics NSGoogleAnalytics::silent()
{
    auto state = std::make_shared<State>();
    state->sendsNothing = true;
    return NSGoogleAnalytics(std::move(state));
}

bool NSGoogleAnalytics::sendsNothing() const
{
    return m_state->sendsNothing;
}

std::optional<QRXVideoCard> NSGoogleAnalytics::bestInternalCard() const
{
    VideoCardProvider provider;
    {
        QMutexLocker locker(&m_state->mutex);
        provider = m_state->cardProvider;
    }
    return provider ? provider() : QRXVideoCardManager::bestInternalVideoCard();
}

// The work holds a copy, so the state it reads lives as long as the work.
void NSGoogleAnalytics::postInBackground(const QString &suffix, std::function<void(const NSGoogleAnalytics &)> work) const
{
    if (sendsNothing())
        return;
    DispatchQueue::dispatchQueueWithName(DispatchQueue::queueLabel(suffix), DispatchQueue::PriorityBackground, false,
                                         [self = *this, work = std::move(work)] { work(self); });
}

QString NSGoogleAnalytics::userUniqueIdentifier() const
{
    QMutexLocker locker(&m_state->mutex);
    QString &clientId = m_state->clientId;
    if (clientId.isEmpty()) {
        clientId = UserDefaults::stringForKey(kClientIdKey);
        if (clientId.isEmpty()) {
            clientId = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
            UserDefaults::setObject(clientId, kClientIdKey);
        }
    }
    return clientId;
}

void NSGoogleAnalytics::sendInteractionWithVideoCardName(const QString &videoCardName, const QString &videoCardType,
                                                         const QVariantMap &postValues) const
{
    if (sendsNothing())
        return;
    const QString endpoint = ServiceSettings::analyticsCollectURL();
    if (endpoint.isEmpty())
        return;
    const QVariantMap common{
        {QStringLiteral("v"), QStringLiteral("1")},
        {QStringLiteral("ds"), QStringLiteral("app")},
        {QStringLiteral("tid"), ServiceSettings::analyticsPropertyID()},
        {QStringLiteral("an"), AppInfo::applicationName()},
        {QStringLiteral("av"), AppInfo::version().isEmpty() ? kNotSet : AppInfo::version()},
        {QStringLiteral("cid"), userUniqueIdentifier()},
        {QStringLiteral("sr"), screenSize()},
        {QStringLiteral("cd1"), operatingSystem()},
        {QStringLiteral("cd2"), videoCardName},
        {QStringLiteral("cd3"), videoCardType},
        {QStringLiteral("ul"), QLocale().name().replace(QLatin1Char('_'), QLatin1Char('-')).toLower()},
    };
    const QVariantMap buster{{QStringLiteral("z"), QString::number(QRandomGenerator::global()->generate())}};
    QStringList parts{NSWebUtilities::encodeToStringGetOrPostValues(common)};
    if (!postValues.isEmpty())
        parts.append(NSWebUtilities::encodeToStringGetOrPostValues(postValues));
    parts.append(NSWebUtilities::encodeToStringGetOrPostValues(buster));
    [[maybe_unused]] const Outcome<std::optional<QString>> sent
        = NSWebUtilities::launchURL(QUrl(endpoint), parts.join(QLatin1Char('&')), kPostTimeout);
}

void NSGoogleAnalytics::sendInteractionWithPostValues(const QVariantMap &postValues) const
{
    postInBackground(QStringLiteral("googleAnalytics"), [postValues](const NSGoogleAnalytics &self) {
        if (optedOut())
            return;
        const auto card = self.bestInternalCard();
        if (!card) {
            self.sendNoVideoCardDataError();
            return;
        }
        if (card->type().isEmpty()) {
            self.sendVideoCardTypeErrorForVideoCard(card);
            return;
        }
        self.sendInteractionWithVideoCardName(card->veryDescriptiveName(), card->type(), postValues);
    });
}

void NSGoogleAnalytics::sendEventOfCategory(const QString &category, const QString &action, const QString &label, int value) const
{
    QVariantMap fields{
        {QStringLiteral("t"), QStringLiteral("event")},
        {QStringLiteral("ec"), category},
        {QStringLiteral("ea"), action},
    };
    if (!label.isEmpty())
        fields.insert(QStringLiteral("el"), label);
    if (value > 0)
        fields.insert(QStringLiteral("ev"), QString::number(value));
    sendInteractionWithPostValues(fields);
}

void NSGoogleAnalytics::sendApplicationLaunchEvent() const
{
    sendInteractionWithPostValues({{QStringLiteral("sc"), QStringLiteral("start")}});
}

void NSGoogleAnalytics::sendApplicationTerminateEvent() const
{
    sendInteractionWithPostValues({{QStringLiteral("sc"), QStringLiteral("end")}});
}

void NSGoogleAnalytics::sendEventOfTabChange(const QString &tabLabel) const
{
    sendEventOfCategory(QStringLiteral("App"), QStringLiteral("ChangeTab"), tabLabel, -1);
}

void NSGoogleAnalytics::sendLoadServerAppsEvent() const
{
    sendEventOfCategory(QStringLiteral("App"), QStringLiteral("LoadServerLibrary"), QString(), -1);
}

void NSGoogleAnalytics::sendLoadServerAppEventWithID(int appID) const
{
    sendEventOfCategory(QStringLiteral("App"), QStringLiteral("LoadServerLibraryApp"), QString(), appID);
}

void NSGoogleAnalytics::sendCustomPortInstallationStart() const
{
    sendEventOfCategory(QStringLiteral("CustomPort"), QStringLiteral("InstallStart"), QString(), -1);
}

void NSGoogleAnalytics::sendCustomPortInstallationEndWithDuration(int seconds) const
{
    sendEventOfCategory(QStringLiteral("CustomPort"), QStringLiteral("InstallEnd"), QString(), seconds);
}

void NSGoogleAnalytics::sendPortInstallationStartForPortNamed(const QString &name) const
{
    sendEventOfCategory(QStringLiteral("Port"), QStringLiteral("InstallStart"), name, -1);
}

void NSGoogleAnalytics::sendPortInstallationEndForPortNamed(const QString &name, int seconds) const
{
    sendEventOfCategory(QStringLiteral("Port"), QStringLiteral("InstallEnd"), name, seconds);
}

void NSGoogleAnalytics::sendErrorDuringAction(const QString &error, const QString &action) const
{
    sendEventOfCategory(QStringLiteral("Error"), action, error, -1);
}

void NSGoogleAnalytics::sendError(HttpFailure failure, const QString &errorText, const QString &address, int statusCode) const
{
    switch (failure) {
    case HttpFailure::TimedOut:
        sendErrorDuringAction(address, QStringLiteral("Access error - Request timed out"));
        return;
    case HttpFailure::HostNotFound:
        sendErrorDuringAction(address, QStringLiteral("Access error - Server not found"));
        return;
    case HttpFailure::NotConnected:
        sendErrorDuringAction(address, QStringLiteral("Access error - No internet connection"));
        return;
    case HttpFailure::UntrustedCertificate:
        sendErrorDuringAction(address, QStringLiteral("Access error - Invalid certificate (DNS issue?)"));
        return;
    case HttpFailure::None:
    case HttpFailure::Other:
        break;
    }
    const QString action = QStringLiteral("Access error - Status Code %1").arg(statusCode);
    if (statusCode != 0 && (statusCode < 200 || statusCode > 299))
        sendErrorDuringAction(address, action);
    else
        sendErrorDuringAction(QStringLiteral("%1 - %2").arg(errorText.isEmpty() ? QStringLiteral("Unknown") : errorText, address), action);
}

void NSGoogleAnalytics::sendVideoCardMemorySizeErrorForVideoCard(const std::optional<QRXVideoCard> &card) const
{
    if (!card) {
        sendNoVideoCardDataError();
        return;
    }
    if (!card->kextLoaded())
        return;
    QStringList names;
    for (const QRXVideoCard &each : QRXVideoCardManager::videoCards())
        names.append(each.veryDescriptiveName());
    sendErrorDuringAction(
        QStringLiteral("Keys: %1; Name: %2; Type: %3; Vendor ID: %4; Device ID: %5; VRAM Pci(e): %6; VRAM BuiltIn: %7; "
                       "VRAM BuiltIn(2): %8; VC keys: %9; API Sizes: %10; Video cards: %11")
            .arg(keysOf(*card), orNull(card->veryDescriptiveName()), orNull(card->type()), orNull(card->vendorID()),
                 orNull(card->deviceID()), dictionaryText(*card, "spdisplays_vram"), dictionaryText(*card, "spdisplays_vram_shared"),
                 dictionaryText(*card, "_spdisplays_vram"), dictionaryText(*card, "RawRegIOServiceValues"))
            .arg(dictionaryText(*card, "temp_memory_size_opengl_api_values"), names.join(QStringLiteral(", "))),
        QStringLiteral("Video card information -> Memory size"));
}

void NSGoogleAnalytics::sendVideoCardVendorAndDeviceIDErrorForVideoCard(const std::optional<QRXVideoCard> &card) const
{
    if (!card) {
        sendNoVideoCardDataError();
        return;
    }
    sendErrorDuringAction(QStringLiteral("Keys: %1; Name: %2; Vendor key: %3")
                              .arg(keysOf(*card), orNull(card->veryDescriptiveName()), dictionaryText(*card, "spdisplays_vendor")),
                          QStringLiteral("Video card information -> Device and Vendor ID"));
}

void NSGoogleAnalytics::sendVideoCardVendorIDErrorForVideoCard(const std::optional<QRXVideoCard> &card) const
{
    if (!card) {
        sendNoVideoCardDataError();
        return;
    }
    sendErrorDuringAction(QStringLiteral("Keys: %1; Name: %2; Vendor key: %3")
                              .arg(keysOf(*card), orNull(card->veryDescriptiveName()), dictionaryText(*card, "spdisplays_vendor")),
                          QStringLiteral("Video card information -> Vendor ID"));
}

void NSGoogleAnalytics::sendVideoCardDeviceIDErrorForVideoCard(const std::optional<QRXVideoCard> &card) const
{
    if (!card) {
        sendNoVideoCardDataError();
        return;
    }
    sendErrorDuringAction(QStringLiteral("Keys: %1; Name: %2; Type: %3")
                              .arg(keysOf(*card), orNull(card->veryDescriptiveName()), orNull(card->type())),
                          QStringLiteral("Video card information -> Device ID"));
}

void NSGoogleAnalytics::sendVideoCardTypeErrorForVideoCard(const std::optional<QRXVideoCard> &card) const
{
    if (!card) {
        sendNoVideoCardDataError();
        return;
    }
    const QRXVideoCard described = *card;
    postInBackground(QStringLiteral("googleAnalyticsVideoCardType"), [described](const NSGoogleAnalytics &self) {
        if (optedOut())
            return;
        const QString label = QStringLiteral("Keys: %1; Name: %2; Vendor key: %3; Vendor ID: %4; Device ID: %5; Type: %6; Bus: %7; VC keys: %8")
            .arg(keysOf(described), orNull(described.veryDescriptiveName()), dictionaryText(described, "spdisplays_vendor"),
                 dictionaryText(described, "spdisplays_vendor-id"), orNull(described.deviceID()),
                 dictionaryText(described, "sppci_device_type"), dictionaryText(described, "sppci_bus"),
                 dictionaryText(described, "RawRegIOServiceValues"));
        // Straight to the post, never back through the card test.
        self.sendInteractionWithVideoCardName(described.veryDescriptiveName(), kNotSet,
            {{QStringLiteral("t"), QStringLiteral("event")}, {QStringLiteral("ec"), QStringLiteral("Error")},
             {QStringLiteral("ea"), QStringLiteral("Video card information -> Type")}, {QStringLiteral("el"), label}});
    });
}

void NSGoogleAnalytics::sendNoVideoCardDataError() const
{
    postInBackground(QStringLiteral("googleAnalyticsVideoCardType"), [](const NSGoogleAnalytics &self) {
        if (optedOut())
            return;
        QStringList descriptions;
        for (const QRXVideoCard &card : QRXVideoCardManager::videoCards())
            descriptions.append(card.veryDescriptiveName());
        const QString label = descriptions.isEmpty() ? QStringLiteral("No data") : descriptions.join(QStringLiteral(", "));
        self.sendInteractionWithVideoCardName(kNotSet, kNotSet,
            {{QStringLiteral("t"), QStringLiteral("event")}, {QStringLiteral("ec"), QStringLiteral("Error")},
             {QStringLiteral("ea"), QStringLiteral("Video card information -> All")}, {QStringLiteral("el"), label}});
    });
}

void NSGoogleAnalytics::setInternalVideoCardProvider(VideoCardProvider provider) const
{
    QMutexLocker locker(&m_state->mutex);
    m_state->cardProvider = std::move(provider);
}
