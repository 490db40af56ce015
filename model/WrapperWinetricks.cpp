#include "model/WrapperWinetricks.h"

#include "model/ModelServices.h"
#include "model/NSPathUtilities.h"
#include "model/NSPortManager.h"
#include "model/WinetricksScript.h"
#include "platform/AtomicFile.h"
#include "platform/Localization.h"
#include "platform/QRXFileManager.h"
#include "platform/QRXURLFetch.h"
#include "platform/ServiceSettings.h"
#include "platform/SystemPaths.h"
#include "platform/WinetricksVerbs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QUrl>

#include <algorithm>
#include <functional>
#include <limits>

namespace {

// A successful fetch's data, or nothing; the failure is told through `failed`.
QByteArray fetchScript(const QUrl &url, const std::function<void(const QString &, int)> &failed = {})
{
    if (!WinetricksScript::isAcceptableScriptAddress(url)) {
        if (failed)
            failed(MGLocalized("The address isn't https."), 0);
        return {};
    }
    QByteArray result;
    QRXURLFetch::dataWithContentsOfURL(url, 5.0, [&](int status, const QByteArray &data, const QString &error) {
        if (status >= 200 && status <= 299 && error.isEmpty() && !data.isEmpty())
            result = data;
        else if (failed)
            failed(error, status);
    });
    return result;
}

QString readUtf8File(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QString readAsciiFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
}

}

QString WrapperWinetricks::winetricksCachePath()
{
    return SystemPaths::applicationSupportFolder(QStringLiteral("Wineskin")) + QStringLiteral("/winetricks");
}

bool WrapperWinetricks::updateWinetricksList()
{
    const QString cache = winetricksCachePath();
    const QUrl scriptURL(ServiceSettings::winetricksScriptURL());
    const QString catalogue = ServiceSettings::catalogueServerURL();
    const bool scriptReachable = !scriptURL.host().isEmpty() && ModelServices::isWebsiteAvailable(scriptURL.host());
    const bool catalogueReachable = !catalogue.isEmpty() && ModelServices::isWebsiteAvailable(QUrl(catalogue).host());
    const bool cached = QRXFileManager::regularFileExistsAtPath(cache);
    if (!scriptReachable && !catalogueReachable && !cached)
        return false;
    const QString copy = NSPathUtilities::winetricksBinaryForPortAtPath(m_port.path());
    if (copy.isEmpty())
        return false;

    QByteArray data;
    if (scriptReachable) {
        // A new number each time, so that no proxy or cache answers with an old script.
        QUrl address = scriptURL;
        const QString random = QString::number(QRandomGenerator::global()->bounded(std::numeric_limits<int>::max()));
        address.setQuery(address.hasQuery() ? address.query() + QLatin1Char('&') + random : random);
        data = fetchScript(address);
    }
    if (!WinetricksScript::isWinetrickFileContentValid(data) && catalogueReachable) {
        const QString mirror = catalogue + QStringLiteral("wineskin/") + QStringLiteral("winetricks/") + QStringLiteral("winetricks");
        data = fetchScript(QUrl(mirror), [&](const QString &error, int status) {
            ModelServices::reportCatalogueFailure(error, mirror, status);
        });
    }
    if (!WinetricksScript::isWinetrickFileContentValid(data) && cached) {
        QFile file(cache);
        data = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    if (!WinetricksScript::isWinetrickFileContentValid(data))
        return false;

    const QString script = WinetricksScript::patched(QString::fromUtf8(data));
    m_legacyWinetricks = WinetricksScript::legacyAliases(script);
    // The settings application lists the verbs of the copy it came with.
    QFile::remove(m_port.path() + QStringLiteral("/Wineskin.app/Contents/Resources/winetricksHelpList.plist"));
    QDir().mkpath(QFileInfo(copy).absolutePath());
    QDir().mkpath(QFileInfo(cache).absolutePath());
    if (!AtomicFile::writeText(copy, script) || !AtomicFile::writeText(cache, script))
        return false;
    return WinetricksScript::makeExecutable(copy);
}

QVariantList WrapperWinetricks::getAvailableWinetricksList() const
{
    const QString copy = NSPathUtilities::winetricksBinaryForPortAtPath(m_port.mainPortPath());
    // The real script holds UTF-8 text (names of people and places), so it is
    // read as UTF-8 rather than refused as not ASCII.
    return copy.isEmpty() ? QVariantList() : WinetricksScript::verbList(readUtf8File(copy));
}

bool WrapperWinetricks::isWinetrickAvailableForInstalling(const QString &verb) const
{
    const QString wanted = verb.toLower();
    const QVariantList verbs = getAvailableWinetricksList();
    return std::any_of(verbs.cbegin(), verbs.cend(), [&](const QVariant &entry) {
        return entry.toMap().value(QStringLiteral("Name")).toString().toLower() == wanted;
    });
}

QStringList WrapperWinetricks::undeclaredWinetricks(const QStringList &verbs) const
{
    const QString copy = NSPathUtilities::winetricksBinaryForPortAtPath(m_port.mainPortPath());
    return WinetricksVerbs::undeclaredWords(copy.isEmpty() ? QString() : readUtf8File(copy), verbs);
}

Outcome<QString> WrapperWinetricks::installWinetrick(const QString &verb)
{
    // Refused verbs have no words of their own: the callers tell the user.
    const Outcome<QString> nothingRan{QString(), Failure(QString())};
    if (verb.isNull())
        return nothingRan;
    // Verbs come from port descriptions and from the user: a word winetricks
    // takes besides its verbs ("prefix=NAME", "annihilate", an option) acts on
    // other prefixes or outside Wine and must never reach it.
    const QStringList verbs = verb.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (verbs.isEmpty() || !undeclaredWinetricks(verbs).isEmpty())
        return nothingRan;
    const Result<void> ran
        = m_port.launcherRun().runWithArguments(QStringList{QStringLiteral("WSS-winetricks")} + verbs, false).status();
    return {readAsciiFile(m_port.path() + QStringLiteral("/Contents/Resources/Logs/Winetricks.log")), ran};
}
