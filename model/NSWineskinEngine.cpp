#include "model/NSWineskinEngine.h"

#include "model/NSFileManagerCompression.h"
#include "model/NSPathUtilities.h"
#include "model/NSPortManager.h"
#include "model/PortKind.h"
#include "platform/Localization.h"
#include "platform/QRXAlert.h"
#include "platform/QRXTask.h"
#include "platform/QRXVersion.h"
#include "platform/ServiceSettings.h"
#include "platform/SystemPaths.h"
#include "platform/launcher/WrapperEngine.h"
#include "model/ModelServices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <climits>

namespace {

const QString kWine = QStringLiteral("Wine");
const QString kGnutls = QStringLiteral("Gnutls");
const QString kVulkan = QStringLiteral("Vulkan");
const QString k64Bit = QStringLiteral("64Bit");

// "[0-9\.]+[^\n]*" ends every name pattern; "[0-9\.][^\n]*" accepts exactly the
// same names without backtracking over every split of a long run of digits.
QRegularExpression wholeName(const char *head)
{
    return QRegularExpression(
        QRegularExpression::anchoredPattern(QLatin1String(head) + QLatin1String("[0-9\\.][^\\n]*")));
}

const QRegularExpression &generalPattern()
{
    static const QRegularExpression re =
        wholeName("[A-Z]{2}[0-9]+Wine(CX|CXG|Staging|Proton)?(Gnutls|Vulkan)?(64Bit)?");
    return re;
}

const QRegularExpression &winePattern()
{
    static const QRegularExpression re = wholeName("[A-Z]{2}[0-9]+Wine(Gnutls|Vulkan)?(64Bit)?");
    return re;
}

const QRegularExpression &stagingPattern()
{
    static const QRegularExpression re = wholeName("[A-Z]{2}[0-9]+WineStaging(Gnutls|Vulkan)?(64Bit)?");
    return re;
}

const QRegularExpression &crossOverPattern()
{
    static const QRegularExpression re = wholeName("[A-Z]{2}[0-9]+WineCX(64Bit)?");
    return re;
}

const QRegularExpression &crossOverGamesPattern()
{
    static const QRegularExpression re = wholeName("[A-Z]{2}[0-9]+WineCXG(64Bit)?");
    return re;
}

const char *const kWineVersionPattern = "[0-9]+(\\.[0-9]+)*([\\-\\.]{1}rc[0-9]+)?(\\-[0-9]+)?";

const QRegularExpression &wineVersionAtStart()
{
    static const QRegularExpression re(QLatin1String("\\A(?:") + QLatin1String(kWineVersionPattern)
                                       + QLatin1String(")"));
    return re;
}

const QRegularExpression &wholeWineVersion()
{
    static const QRegularExpression re(
        QRegularExpression::anchoredPattern(QLatin1String(kWineVersionPattern)));
    return re;
}

bool isKnownType(int type)
{
    return type >= EngineTypeWine && type <= EngineTypeCrossOverGames;
}

QString typeWord(int type)
{
    switch (type) {
    case EngineTypeWineStaging: return QStringLiteral("Staging");
    case EngineTypeWineProton: return QStringLiteral("Proton");
    case EngineTypeCrossOver: return QStringLiteral("CX");
    case EngineTypeCrossOverGames: return QStringLiteral("CXG");
    default: return QString();
    }
}

QString typeName(int type)
{
    switch (type) {
    case EngineTypeWine: return QStringLiteral("Wine");
    case EngineTypeWineStaging: return QStringLiteral("Wine Staging");
    case EngineTypeWineProton: return QStringLiteral("Wine Proton");
    case EngineTypeCrossOver: return QStringLiteral("CrossOver");
    case EngineTypeCrossOverGames: return QStringLiteral("CrossOver Games");
    default: return QStringLiteral("Unknown");
    }
}

// The value of a run of ASCII digits; nothing when the text is not one or the
// value does not fit an engine build number.
std::optional<int> decimalNumber(QStringView digits)
{
    if (digits.isEmpty())
        return std::nullopt;
    qint64 value = 0;
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        value = value * 10 + (c.unicode() - '0');
        if (value > INT_MAX)
            return std::nullopt;
    }
    return static_cast<int>(value);
}

// Engine files hold plain ASCII; only their first line carries the name, so a
// stray huge file is never read whole.
QString firstLineOfFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QByteArray line = file.readLine(64 * 1024);
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return QString::fromLatin1(line);
}

int orderOfVersions(const QString &first, const QString &second)
{
    switch (QRXVersion::compareVersionString(first, second)) {
    case QRXVersion::FirstIsHigher: return -1;
    case QRXVersion::FirstIsLower: return 1;
    default: return 0;
    }
}

int orderOfFlag(bool first, bool second)
{
    if (first == second)
        return 0;
    return first ? -1 : 1;
}

} // namespace

std::optional<NSWineskinEngine> NSWineskinEngine::wineskinEngineWithString(const QString &string)
{
    if (string.length() <= 3)
        return std::nullopt;
    // The name becomes a file name in the engine store: one that would lead
    // out of it is no engine at all, wherever it came from.
    if (!SystemPaths::isSingleFileName(string))
        return std::nullopt;

    NSWineskinEngine engine;
    engine.m_engineType = EngineTypeOther;

    const qsizetype wineAt = string.indexOf(kWine);
    const std::optional<int> build =
        wineAt > 2 ? decimalNumber(QStringView(string).mid(2, wineAt - 2)) : std::nullopt;
    // A build number too large to store could not be printed back, so such a
    // name is kept whole like any other name outside the grammar.
    if (!generalPattern().match(string).hasMatch() || !build) {
        engine.m_complement = string;
        return engine;
    }

    if (winePattern().match(string).hasMatch())
        engine.m_engineType = EngineTypeWine;
    if (stagingPattern().match(string).hasMatch())
        engine.m_engineType = EngineTypeWineStaging;
    if (crossOverPattern().match(string).hasMatch())
        engine.m_engineType = EngineTypeCrossOver;
    if (crossOverGamesPattern().match(string).hasMatch())
        engine.m_engineType = EngineTypeCrossOverGames;
    if (QStringView(string).mid(wineAt + kWine.length()).startsWith(QLatin1String("Proton")))
        engine.m_engineType = EngineTypeWineProton;

    QString remainder = string.mid(wineAt + kWine.length());
    remainder.remove(0, typeWord(engine.m_engineType).length());

    if (remainder.startsWith(kGnutls)) {
        engine.m_gnutlsEnabled = true;
        remainder.remove(0, kGnutls.length());
    } else if (remainder.startsWith(kVulkan)) {
        engine.m_vulkanEnabled = true;
        remainder.remove(0, kVulkan.length());
    }
    if (remainder.startsWith(k64Bit)) {
        engine.m_is64Bit = true;
        remainder.remove(0, k64Bit.length());
    }

    const QString version = wineskinVersionFromWineskinEngineNameFinal(remainder);
    if (version.isNull()) {
        engine.m_wineVersion = QLatin1String("");
        engine.m_complement = remainder;
    } else {
        engine.m_wineVersion = version;
        engine.m_complement = remainder.mid(version.length());
    }

    engine.m_engineIdentifier = string.left(2);
    engine.m_engineVersion = *build;
    return engine;
}

QString NSWineskinEngine::wineskinVersionFromWineskinEngineNameFinal(const QString &string)
{
    const QRegularExpressionMatch match = wineVersionAtStart().match(string);
    if (!match.hasMatch())
        return QString();
    return match.captured(0);
}

std::optional<NSWineskinEngine> NSWineskinEngine::wineskinEngineOfType(int type, bool is64Bit, bool gnutlsEnabled,
                                                                       bool vulkanEnabled, const QString &version,
                                                                       const QString &complement,
                                                                       const QStringList &availableEngines)
{
    if (version.isEmpty() || !wholeWineVersion().match(version).hasMatch())
        return std::nullopt;

    NSWineskinEngine engine;
    engine.m_engineIdentifier = QStringLiteral("WS");
    engine.m_engineVersion = 0;
    engine.m_wineVersion = version;
    engine.m_engineType = type;
    engine.m_is64Bit = is64Bit;
    engine.m_gnutlsEnabled = gnutlsEnabled;
    engine.m_vulkanEnabled = vulkanEnabled;
    engine.m_complement = complement.isNull() ? QLatin1String("") : complement;

    const QString tail = engine.engineName().mid(3);
    for (const QString &name : availableEngines) {
        if (name.length() <= 2 + tail.length() || !name.endsWith(tail))
            continue;
        const std::optional<int> build = decimalNumber(QStringView(name).mid(2, name.length() - 2 - tail.length()));
        if (build && *build != 0) {
            engine.m_engineIdentifier = name.left(2);
            engine.m_engineVersion = *build;
            return engine;
        }
    }

    // An engine no list knows yet.
    engine.m_engineVersion = 9;
    return engine;
}

int NSWineskinEngine::orderOfFirstWineskinEngine(const NSWineskinEngine &first, const NSWineskinEngine &second)
{
    if (first.m_engineVersion != second.m_engineVersion)
        return first.m_engineVersion > second.m_engineVersion ? -1 : 1;

    const int firstType = isKnownType(first.m_engineType) ? first.m_engineType : EngineTypeOther;
    const int secondType = isKnownType(second.m_engineType) ? second.m_engineType : EngineTypeOther;

    if (firstType == EngineTypeOther || secondType == EngineTypeOther) {
        if (firstType == secondType)
            return alphabeticalOrderOfFirstString(first.m_complement, second.m_complement);
        return firstType == EngineTypeOther ? 1 : -1;
    }

    const bool firstIsWine = firstType <= EngineTypeWineStaging;
    const bool secondIsWine = secondType <= EngineTypeWineStaging;
    if (firstIsWine != secondIsWine)
        return firstIsWine ? -1 : 1;

    if (firstIsWine) {
        if (const int byVersion = orderOfVersions(first.m_wineVersion, second.m_wineVersion))
            return byVersion;
        if (firstType != secondType)
            return firstType == EngineTypeWineStaging ? -1 : 1;
    } else {
        // Proton, CrossOver and CrossOver Games rank in the order of their values.
        if (firstType != secondType)
            return firstType < secondType ? -1 : 1;
        if (const int byVersion = orderOfVersions(first.m_wineVersion, second.m_wineVersion))
            return byVersion;
    }

    if (const int byVulkan = orderOfFlag(first.m_vulkanEnabled, second.m_vulkanEnabled))
        return byVulkan;
    if (const int by64Bit = orderOfFlag(first.m_is64Bit, second.m_is64Bit))
        return by64Bit;
    return alphabeticalOrderOfFirstString(first.m_complement, second.m_complement);
}

int NSWineskinEngine::alphabeticalOrderOfFirstString(const QString &first, const QString &second)
{
    if (first.isEmpty())
        return 1;
    if (second.isEmpty())
        return -1;

    const qsizetype common = std::min(first.length(), second.length());
    for (qsizetype i = 0; i < common; ++i) {
        const char16_t a = first.at(i).unicode();
        const char16_t b = second.at(i).unicode();
        if (a != b)
            return a < b ? -1 : 1;
    }
    if (first.length() == second.length())
        return 0;
    return first.length() < second.length() ? -1 : 1;
}

std::optional<NSWineskinEngine> NSWineskinEngine::oldPortTypeEngineWithInfoPlist(const QVariantMap &infoPlist,
                                                                                 int portKind)
{
    QString requirementKey;
    if (portKind == 3 || portKind == 4)
        requirementKey = QStringLiteral("CXZ Engine Requirement");
    else if (portKind == 5 || portKind == 6)
        requirementKey = QStringLiteral("CXEx Engine Requirement");
    else
        return std::nullopt;

    // Trailing or doubled blanks must not hide the last word.
    const QStringList words = infoPlist.value(requirementKey).toString().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString word = words.isEmpty() ? QString() : words.last();

    struct Requirement { const char *key; const char *engine; };
    static const Requirement requirements[] = {
        {"Platinum", "WS8WineCX11.0.0"},
        {"Carbon", "WS8WineCXG10.0.0"},
        {"Chrome", "WS8WineCX10.0.0"},
        {"Ebony", "WS8WineCXG9.2.0"},
        {"Ivory", "WS8WineCX9.2.0"},
        {"Aquamarine", "WS8WineCXG9.0.0"},
        {"Jade", "WS8WineCX9.1.0"},
        {"Diamond", "WS8WineCXG8.1.0"},
        {"Sapphire", "WS8WineCX8.0.3"},
        {"Ruby", "WS8WineCXG7.2.0"},
        {"Topaz", "WS8Wine1.1.5"},
        {"Amethyst", "WS8Wine1.1.5"},
        {"Emerald", "WS8Wine1.1.5"},
    };
    if (!word.isEmpty()) {
        for (const Requirement &requirement : requirements) {
            if (word.endsWith(QLatin1String(requirement.key)))
                return wineskinEngineWithString(QLatin1String(requirement.engine));
        }
    }

    QString wineVersion = infoPlist.value(QStringLiteral("Wine Version")).toString();
    if (wineVersion.isEmpty()) {
        QRXAlert::showAlertOfType(
            AlertTypeError,
            MGLocalized("Port engine couldn't be detected! There is no Engine Requirement or Wine Version variables!"));
        return std::nullopt;
    }
    if (!word.isEmpty())
        wineVersion.remove(word);
    return wineskinEngineWithString(wineVersion);
}

QString NSWineskinEngine::getWineskinWrapperEngineFromVersionFileOfPortAtPath(const QString &portPath)
{
    QString name;
    const QFileInfo versionFile(portPath + QStringLiteral("/Contents/Frameworks/wswine.bundle/version"));
    const QFileInfo engineBundle(portPath + QStringLiteral("/Contents/Resources/WineskinEngine.bundle"));
    if (versionFile.isFile())
        name = firstLineOfFile(versionFile.filePath());
    else if (engineBundle.exists() && engineBundle.isSymLink())
        name = QFileInfo(engineBundle.symLinkTarget()).completeBaseName();
    return name.isEmpty() ? QString() : name;
}

QString NSWineskinEngine::getWineskinWrapperEngineFromWineBinaryAtPath(const QString &winePath)
{
    if (!QFileInfo(winePath).isFile())
        return {};
    const QRXTaskResult result = QRXTask::run({winePath, QStringLiteral("--version")});
    QString output = result.started ? result.output : QString();
    if (!output.startsWith(QStringLiteral("wine-")))
        return {};
    output.remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
    const qsizetype open = output.indexOf(QLatin1Char('('));
    const qsizetype close = open < 0 ? -1 : output.indexOf(QLatin1Char(')'), open + 1);
    const bool staging = close > open && output.mid(open + 1, close - open - 1) == QLatin1String("Staging");
    // The version opens what follows "wine-"; whatever a build adds after it
    // ("(Staging)", a distribution's own words) is no part of it.
    const QString version = wineskinVersionFromWineskinEngineNameFinal(output.mid(5));
    const auto engine = wineskinEngineOfType(staging ? EngineTypeWineStaging : EngineTypeWine, false, false, false,
                                             version, QString(), getListOfAvailableEngines());
    return engine ? engine->engineName() : QString();
}

QString NSWineskinEngine::getWineskinWrapperEngineFromInfFileAtPath(const QString &infPath)
{
    QFile file(infPath);
    if (!QFileInfo(infPath).isFile() || !file.open(QIODevice::ReadOnly))
        return {};
    file.readLine(64 * 1024);
    const QString second = QString::fromLatin1(file.readLine(64 * 1024)).trimmed();
    const qsizetype at = second.indexOf(QStringLiteral("Wine "));
    if (at < 0)
        return {};
    const auto engine = wineskinEngineOfType(EngineTypeWine, false, false, false, second.mid(at + 5).trimmed(), QString(),
                                             getListOfAvailableEngines());
    return engine ? engine->engineName() : QString();
}

std::optional<NSWineskinEngine> NSWineskinEngine::wineskinEngineOfPortAtPath(const QString &portPath)
{
    const QString versionFileName = getWineskinWrapperEngineFromVersionFileOfPortAtPath(portPath);
    if (!versionFileName.isNull() && generalPattern().match(versionFileName).hasMatch())
        return wineskinEngineWithString(versionFileName);

    const QString configFile = portPath + QStringLiteral("/Contents/Resources/WineskinEngine.bundle/X11/WSConfig.txt");
    const QString config = QFileInfo(configFile).isFile() ? firstLineOfFile(configFile) : QString();
    if (config.size() > 3)
        return wineskinEngineWithString(config);

    const QString bin = NSPathUtilities::wineBundleBinFolderForPortAtPath(portPath);
    if (!bin.isEmpty()) {
        const QString name = getWineskinWrapperEngineFromWineBinaryAtPath(bin + QStringLiteral("/wine"));
        if (!name.isNull())
            return wineskinEngineWithString(name);
    }
    const QString share = NSPathUtilities::wineBundleShareFolderForPortAtPath(portPath);
    if (!share.isEmpty()) {
        const QString name = getWineskinWrapperEngineFromInfFileAtPath(share + QStringLiteral("/wine/wine.inf"));
        if (!name.isNull())
            return wineskinEngineWithString(name);
    }
    if (!versionFileName.isNull())
        return wineskinEngineWithString(versionFileName);
    return std::nullopt;
}

std::optional<NSWineskinEngine> NSWineskinEngine::oldPortTypeEngineOfPortAtPath(const QString &portPath, int portKind)
{
    const auto port = NSPortManager::managerForPortAtPath(portPath);
    return oldPortTypeEngineWithInfoPlist(port && port->plist() ? *port->plist() : QVariantMap(), portKind);
}

std::optional<NSWineskinEngine> NSWineskinEngine::wineskinEngineOfPortAtPath(const QString &portPath, int portKind)
{
    if (portKind == PortKindWineskinNew || portKind == PortKindWineskin || portKind == PortKindWineskinOld)
        return wineskinEngineOfPortAtPath(portPath);
    if (isCXPortType(portKind))
        return oldPortTypeEngineOfPortAtPath(portPath, portKind);
    return std::nullopt;
}

QString NSWineskinEngine::engineName() const
{
    if (m_wineVersion.isNull())
        return m_complement;
    return m_engineIdentifier + QString::number(m_engineVersion) + kWine + typeWord(m_engineType)
           + (m_gnutlsEnabled ? kGnutls : QString()) + (m_vulkanEnabled ? kVulkan : QString())
           + (m_is64Bit ? k64Bit : QString()) + m_wineVersion + m_complement;
}

QString NSWineskinEngine::description() const
{
    const auto quoted = [](const QString &text) { return QLatin1Char('"') + text + QLatin1Char('"'); };
    const auto flag = [](bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); };
    const QStringList entries = {
        QStringLiteral("engineIdentifier: ") + quoted(m_engineIdentifier),
        QStringLiteral("engineVersion: ") + QString::number(m_engineVersion),
        QStringLiteral("wineVersion: ") + quoted(m_wineVersion),
        QStringLiteral("complement: ") + quoted(m_complement),
        QStringLiteral("engineType: ") + quoted(typeName(m_engineType)),
        QStringLiteral("64bit: ") + flag(m_is64Bit),
        QStringLiteral("vulkanEnabled: ") + flag(m_vulkanEnabled),
        QStringLiteral("gnutlsEnabled: ") + flag(m_gnutlsEnabled),
    };
    return QLatin1Char('{') + entries.join(QStringLiteral(", ")) + QLatin1Char('}');
}

bool NSWineskinEngine::isWineVersionAtLeast(const QString &version) const
{
    return QRXVersion::compareVersionString(m_wineVersion, version) != QRXVersion::FirstIsLower;
}

bool NSWineskinEngine::isCompatibleWithMacDriver() const
{
    switch (m_engineType) {
    case EngineTypeWine: return isWineVersionAtLeast(QStringLiteral("1.5.22"));
    case EngineTypeCrossOver: return isWineVersionAtLeast(QStringLiteral("12.0.0"));
    case EngineTypeCrossOverGames: return false;
    default: return true;
    }
}

bool NSWineskinEngine::isMacDriverDefaultGraphics() const
{
    switch (m_engineType) {
    case EngineTypeWine: return isWineVersionAtLeast(QStringLiteral("1.5.28"));
    case EngineTypeCrossOver: return isWineVersionAtLeast(QStringLiteral("12.0.0"));
    case EngineTypeCrossOverGames: return false;
    default: return true;
    }
}

bool NSWineskinEngine::isCompatibleWithCsmt() const
{
    switch (m_engineType) {
    case EngineTypeWine: return isWineVersionAtLeast(QStringLiteral("2.6"));
    case EngineTypeWineStaging:
        // Staging builds from 1.9.6 up to 1.9.10 lack CSMT.
        return isWineVersionAtLeast(QStringLiteral("1.7.33"))
               && (!isWineVersionAtLeast(QStringLiteral("1.9.6")) || isWineVersionAtLeast(QStringLiteral("1.9.10")));
    case EngineTypeCrossOver: return isWineVersionAtLeast(QStringLiteral("13.0.0"));
    case EngineTypeCrossOverGames: return false;
    default: return true;
    }
}

bool NSWineskinEngine::csmtUsesNewRegistry() const
{
    switch (m_engineType) {
    case EngineTypeWine: return isWineVersionAtLeast(QStringLiteral("2.6"));
    case EngineTypeWineStaging: return isWineVersionAtLeast(QStringLiteral("1.9.10"));
    case EngineTypeCrossOver:
    case EngineTypeCrossOverGames: return false;
    default: return true;
    }
}

bool NSWineskinEngine::isCompatibleWithHighQualityMode() const
{
    switch (m_engineType) {
    case EngineTypeWine:
    case EngineTypeWineStaging: return isWineVersionAtLeast(QStringLiteral("1.9.10"));
    case EngineTypeCrossOver: return isWineVersionAtLeast(QStringLiteral("15.0.0"));
    case EngineTypeCrossOverGames: return false;
    default: return true;
    }
}

bool NSWineskinEngine::isCompatibleWith16Bit() const
{
    switch (m_engineType) {
    case EngineTypeWine: return !isWineVersionAtLeast(QStringLiteral("1.5.21"));
    case EngineTypeWineStaging: return false;
    case EngineTypeCrossOver: return !isWineVersionAtLeast(QStringLiteral("12.5.0"));
    default: return true;
    }
}

bool NSWineskinEngine::isCompatibleWithSteam() const
{
    // Engines patched for Steam say so in their complement.
    const bool steamBuild = m_complement.toLower().contains(QLatin1String("steam"));
    switch (m_engineType) {
    case EngineTypeWine: return isWineVersionAtLeast(QStringLiteral("2.13")) || steamBuild;
    case EngineTypeWineStaging: return isWineVersionAtLeast(QStringLiteral("2.12")) || steamBuild;
    case EngineTypeCrossOver: return isWineVersionAtLeast(QStringLiteral("16.2.5")) || steamBuild;
    case EngineTypeWineProton:
    case EngineTypeCrossOverGames: return steamBuild;
    default: return true;
    }
}

bool NSWineskinEngine::isCompatibleWithOrigin() const
{
    return m_engineType == EngineTypeWineStaging && isWineVersionAtLeast(QStringLiteral("2.6"));
}

bool NSWineskinEngine::isCompatibleWithUplay() const
{
    return m_engineType == EngineTypeWineStaging && isWineVersionAtLeast(QStringLiteral("2.6"));
}

bool NSWineskinEngine::isCompatibleWithGOGGalaxy() const
{
    return (m_engineType == EngineTypeWine || m_engineType == EngineTypeWineStaging)
           && isWineVersionAtLeast(QStringLiteral("2.16"));
}

bool NSWineskinEngine::isCompatibleWithNewWineskinOnly() const
{
    return m_engineVersion > 9;
}

namespace {

QString withoutArchiveExtensions(const QString &name)
{
    return NSFileManagerCompression::nameWithoutArchiveExtensions(name, Qt::CaseSensitive);
}

}

QString NSWineskinEngine::enginesFolder()
{
    return SystemPaths::applicationSupportFolder(QStringLiteral("Wineskin")) + QStringLiteral("/Engines");
}

NSWineskinEngine::RunningWine NSWineskinEngine::wineRunningPortAtPath(const QString &portPath)
{
    // The launcher's own choice, so that what is told is what it runs.
    const WrapperEngine engine = WrapperEngine::find(portPath);
    RunningWine wine;
    wine.found = engine.isValid();
    wine.wrappersOwn = !engine.binFolder().isEmpty();
    wine.version = engine.versionAnswer().isEmpty() ? engine.wine() : engine.versionAnswer();
    return wine;
}

QStringList NSWineskinEngine::getListOfAvailableEnginesOffline()
{
    QStringList names;
    const QStringList entries = QDir(enginesFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                                                                QDir::Name);
    for (const QString &entry : entries) {
        if (entry.size() <= 2 || !entry.contains(QStringLiteral("Wine")))
            continue;
        const QString fromWine = withoutArchiveExtensions(entry.mid(entry.indexOf(QStringLiteral("Wine"))));
        if (fromWine.size() <= 4)
            continue;
        const QString name = withoutArchiveExtensions(entry);
        if (!names.contains(name))
            names.append(name);
    }
    return names;
}

QString NSWineskinEngine::localPathForEngine(const QString &engineName)
{
    if (engineName.isEmpty())
        return {};
    const QDir folder(enginesFolder());
    for (const QString &entry : folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name)) {
        if (!entry.startsWith(engineName + QLatin1Char('.')))
            continue;
        if (NSFileManagerCompression::nameWithoutArchiveExtensions(entry, Qt::CaseInsensitive) == engineName)
            return folder.filePath(entry);
    }
    return {};
}

QString NSWineskinEngine::localPath() const
{
    return localPathForEngine(engineName());
}

bool NSWineskinEngine::requiresWineHQDownload() const
{
    if (m_vulkanEnabled || m_gnutlsEnabled)
        return false;
    const bool patchedComplement = m_complement == QLatin1String("-2") || m_complement == QLatin1String("-3");
    switch (m_engineType) {
    case EngineTypeWine:
        return m_complement.isEmpty() ? isWineVersionAtLeast(QStringLiteral("2.0")) : patchedComplement;
    case EngineTypeWineStaging:
        if (!m_complement.isEmpty())
            return patchedComplement;
        return (isWineVersionAtLeast(QStringLiteral("2.0")) && m_is64Bit) || isWineVersionAtLeast(QStringLiteral("2.4"));
    case EngineTypeWineProton:
    case EngineTypeCrossOver:
    case EngineTypeCrossOverGames:
        return false;
    default:
        return true;
    }
}

QString NSWineskinEngine::winehHQDirectLink() const
{
    QString branch = m_engineType == EngineTypeWine ? QStringLiteral("devel") : QStringLiteral("staging");
    // x.0 and x.0.y are releases: stable, unless a release candidate.
    const QString minor = m_wineVersion.section(QLatin1Char('.'), 1);
    if (QRXVersion::compareVersionString(minor, QStringLiteral("1")) == QRXVersion::FirstIsLower && m_engineType != EngineTypeWineStaging) {
        const QString lower = m_wineVersion.toLower();
        branch = lower.contains(QStringLiteral("-rc")) || lower.contains(QStringLiteral(".rc")) ? QStringLiteral("devel")
                                                                                                : QStringLiteral("stable");
    }
    const QString build = QStringLiteral("portable-winehq-%1-%2-%3")
                              .arg(branch, m_wineVersion, m_is64Bit ? QStringLiteral("osx64") : QStringLiteral("osx"));
    return ServiceSettings::wineBuildsURL() + QStringLiteral("wine-builds/macosx/pool/") + build + QStringLiteral(".tar.gz");
}

QStringList NSWineskinEngine::getListOfAvailableEngines()
{
    QList<NSWineskinEngine> engines;
    QStringList seen;
    for (const QString &name : ModelServices::downloadableEngines() + getListOfAvailableEnginesOffline()) {
        if (seen.contains(name))
            continue;
        seen.append(name);
        if (auto engine = wineskinEngineWithString(name))
            engines.append(*engine);
    }
    std::stable_sort(engines.begin(), engines.end(), [](const NSWineskinEngine &a, const NSWineskinEngine &b) {
        return orderOfFirstWineskinEngine(a, b) < 0;
    });
    QStringList names;
    for (const NSWineskinEngine &engine : engines)
        names.append(engine.engineName());
    return names;
}
