#include "installation/WinetricksInstallation.h"

#include "installation/InstallationSession.h"
#include "installation/WrapperCreation.h"
#include "model/NSPathUtilities.h"
#include "model/NSPortManager.h"
#include "model/NSWineskinEngine.h"
#include "model/WinetricksScript.h"
#include "platform/AtomicFile.h"
#include "platform/Localization.h"
#include "platform/QRXAlert.h"
#include "platform/QRXFileManager.h"
#include "platform/QRXString.h"
#include "platform/ServiceSettings.h"
#include "platform/SystemPaths.h"
#include "platform/WinetricksVerbs.h"
#include "server/NSGoogleAnalytics.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QThread>
#include <QUrl>

namespace {

const QString kChangeEngine = QStringLiteral("Change Engine: ");

// The files the catalogue server keeps for winetricks whose own addresses are gone.
const QList<QPair<QString, QString>> &catalogueFiles()
{
    static const QList<QPair<QString, QString>> files = {
        {QStringLiteral("msxml3"), QStringLiteral("msxml3.msi")},
        {QStringLiteral("flash"), QStringLiteral("flashplayer_14_sa.exe")},
        {QStringLiteral("gdiplus_winxp"), QStringLiteral("NDP1.0sp2-KB830348-X86-Enu.exe")},
        {QStringLiteral("icodecs"), QStringLiteral("codinstl.exe")},
        {QStringLiteral("ie6"), QStringLiteral("ie60.exe")},
        {QStringLiteral("ie7"), QStringLiteral("winetest.cat")},
        {QStringLiteral("ie8"), QStringLiteral("winetest.cat")},
    };
    return files;
}

// The line after `from` as the shell reads it: continuations joined, tabs
// and runs of blanks as one blank.
QString logicalLine(const QString &text, qsizetype from)
{
    QString rest = text.mid(from);
    rest.replace(QStringLiteral("\\\n"), QString());
    const qsizetype end = rest.indexOf(QLatin1Char('\n'));
    QString line = end < 0 ? rest : rest.left(end);
    line.replace(QLatin1Char('\t'), QLatin1Char(' '));
    static const QRegularExpression blanks(QStringLiteral(" {2,}"));
    line.replace(blanks, QStringLiteral(" "));
    return line;
}

// The rest of the line after `from`, up to its first blank.
QString firstWordOfLine(const QString &text, qsizetype from)
{
    const qsizetype newline = text.indexOf(QLatin1Char('\n'), from);
    const QString line = newline < 0 ? text.mid(from) : text.mid(from, newline - from);
    const qsizetype blank = line.indexOf(QLatin1Char(' '));
    return blank < 0 ? line : line.left(blank);
}

QString unquoted(const QString &text)
{
    if (text.size() > 2 && (text.startsWith(QLatin1Char('"')) || text.startsWith(QLatin1Char('\''))))
        return text.mid(1, text.size() - 2);
    return text;
}

// Whether the text at `at` lies in a comment: its line's first non-blank is "#".
bool isInComment(const QString &text, qsizetype at)
{
    const qsizetype start = at == 0 ? 0 : text.lastIndexOf(QLatin1Char('\n'), at - 1) + 1;
    for (qsizetype i = start; i < at; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('#'))
            return true;
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t'))
            return false;
    }
    return false;
}

// The first place of `marker` at or after `from` outside comments; -1 when none.
qsizetype indexOutsideComments(const QString &text, const QString &marker, qsizetype from)
{
    qsizetype at = text.indexOf(marker, from);
    while (at >= 0 && isInComment(text, at))
        at = text.indexOf(marker, at + marker.size());
    return at;
}

// The values a text gives its variables, each assignment the first thing on
// its line (as in a verb's metadata and its body) or of a command after
// ";", "&&", "||" or a case pattern. A variable given more than one value,
// or one only the running script knows, has a null value.
QHash<QString, QString> assignmentsOf(const QString &text)
{
    static const QRegularExpression assignment(
        QStringLiteral(R"((?:^|[;&|)])[ \t]*([A-Za-z_][A-Za-z0-9_]*)=("[^"\n]*"|'[^'\n]*'|[^ \t\n;&|]*)(?=[ \t;&|]|$))"),
        QRegularExpression::MultilineOption);
    QHash<QString, QString> values;
    for (auto it = assignment.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        QString value = match.captured(2);
        const bool singleQuoted = value.startsWith(QLatin1Char('\''));
        if (value.size() >= 2 && (value.startsWith(QLatin1Char('"')) || singleQuoted))
            value = value.mid(1, value.size() - 2);
        const bool known = singleQuoted
                           || (!value.contains(QLatin1Char('$')) && !value.contains(QLatin1Char('`'))
                               && !value.contains(QLatin1Char('\\')));
        const QString name = match.captured(1);
        const auto found = values.constFind(name);
        if (!known || (found != values.cend() && *found != value))
            values.insert(name, QString());
        else
            values.insert(name, value);
    }
    return values;
}

// A file name from the script with the variables it names put in from the
// assignments of `text`; null when one of them has no single known value.
QString resolvedFileName(const QString &name, const QString &text)
{
    if (!name.contains(QLatin1Char('$')))
        return name;
    static const QRegularExpression variable(
        QStringLiteral(R"(\$\{([A-Za-z_][A-Za-z0-9_]*)\}|\$([A-Za-z_][A-Za-z0-9_]*))"));
    const QHash<QString, QString> values = assignmentsOf(text);
    QString resolved;
    qsizetype last = 0;
    for (auto it = variable.globalMatch(name); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const QString value = values.value(match.hasCaptured(1) ? match.captured(1) : match.captured(2));
        if (value.isEmpty())
            return {};
        resolved += name.mid(last, match.capturedStart() - last) + value;
        last = match.capturedEnd();
    }
    resolved += name.mid(last);
    return resolved.contains(QLatin1Char('$')) ? QString() : resolved;
}

QString fileNameOfAddress(const QString &address)
{
    return QUrl(address).fileName();
}

// The helpers a text calls: "helper_" anywhere but at the start of a line.
QStringList calledHelpers(const QString &text)
{
    QStringList helpers;
    const QString marker = QStringLiteral("helper_");
    for (qsizetype at = text.indexOf(marker); at >= 0; at = text.indexOf(marker, at + marker.size())) {
        if (at == 0 || text.at(at - 1) == QLatin1Char('\n'))
            continue;
        helpers << marker + firstWordOfLine(text, at + marker.size());
    }
    return helpers;
}

}

WinetricksInstallation::WinetricksInstallation(WrapperCreation &controller, InstallationSession &session)
    : m_controller(controller)
    , m_session(session)
{
}

const QStringList &WinetricksInstallation::attendedWinetricks()
{
    static const QStringList names = {QStringLiteral("quicktime76"), QStringLiteral("corefonts"), QStringLiteral("xvid")};
    return names;
}

void WinetricksInstallation::addFailure(const QString &message)
{
    m_session.addStatusDetail(message);
}

QString WinetricksInstallation::scriptOf(const QString &wrapperPath) const
{
    QFile file(NSPathUtilities::winetricksBinaryForPortAtPath(wrapperPath));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

bool WinetricksInstallation::installWinetricks(const QStringList &entries, NSPortManager &port, const QString &portName,
                                               const std::optional<QRXVideoCard> &videoCard)
{
    if (const auto hook = m_installHook.get())
        return (*hook)(entries, port, portName, videoCard, [&] { return install(entries, port, portName, videoCard); });
    return install(entries, port, portName, videoCard);
}

bool WinetricksInstallation::install(const QStringList &entries, NSPortManager &port, const QString &portName,
                                               const std::optional<QRXVideoCard> &videoCard)
{
    m_controller.setProgressSubtitle(MGLocalized("Please wait..."));
    const QString wrapper = port.path();
    // A handle that hasn't refreshed the copy reads the legacy names from it.
    const QVariantMap legacy = port.winetricks().legacyWinetricks().isEmpty() ? WinetricksScript::legacyAliases(scriptOf(wrapper))
                                                                              : port.winetricks().legacyWinetricks();
    for (const QString &entry : entries) {
        if (m_session.cancelled())
            return false;
        const QStringList parts = entry.split(QStringLiteral(" | "));
        if (entry.contains(QLatin1String("VC:")) && parts.size() > 1) {
            const QString type = videoCard ? videoCard->type() : QString();
            const bool fits = std::all_of(parts.cbegin() + 1, parts.cend(), [&](const QString &part) {
                return !part.contains(QLatin1String("VC:")) || (!type.isEmpty() && part.contains(type));
            });
            if (!fits)
                continue;
        }
        const QString first = parts.first();
        if (first.startsWith(kChangeEngine)) {
            const QStringList words = first.mid(kChangeEngine.size()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (words.isEmpty())
                continue;
            verifyingWinetrickThatChangesEngine(words, portName);
            m_controller.setProgressTitle(MGLocalized("Changing Engine to %1...").arg(words.first()));
            changeEngineTo(words.first(), wrapper);
            continue;
        }
        const QString name = legacy.value(first, first).toString();
        // Before anything of it is fetched or run: a word the script takes
        // besides its verbs could delete or move other prefixes.
        const QStringList undeclared = port.winetricks().undeclaredWinetricks(name.split(QLatin1Char(' '), Qt::SkipEmptyParts));
        if (!undeclared.isEmpty()) {
            addFailure(MGLocalized("The winetrick \"%1\" wasn't run, because these words aren't verbs of the wrapper's "
                                   "winetricks script: %2.")
                           .arg(first, QLatin1Char('"') + undeclared.join(QStringLiteral("\", \"")) + QLatin1Char('"')));
            continue;
        }
        manuallyDownloadWinetrick(name, wrapper);
        m_controller.setProgressTitle(MGLocalized("Installing %1...").arg(MGLocalized("winetrick %1").arg(name)));
        const bool attended = attendedWinetricks().contains(name);
        if (attended && !setWinetricksSilent(false, wrapper))
            addFailure(MGLocalized("The winetricks script of \"%1\" couldn't be changed.").arg(wrapper));
        const Outcome<QString> installed = port.winetricks().installWinetrick(name);
        const QString &log = installed.value();
        if (!log.isNull() && !port.addToPortCreationLog(log))
            addFailure(MGLocalized("The installation log of \"%1\" couldn't be written.").arg(wrapper));
        if (attended && !setWinetricksSilent(true, wrapper))
            addFailure(MGLocalized("The winetricks script of \"%1\" couldn't be changed.").arg(wrapper));
        if (!installed.ok())
            addFailure(MGLocalized("The winetrick \"%1\" failed to install; its log is in the installation log.").arg(name));
    }
    m_controller.setProgressSubtitle(QString());
    QFile::remove(wrapper + QStringLiteral("/Contents/Resources/winetricksInstalled.plist"));
    QFile::remove(wrapper + QStringLiteral("/winetricks/winetricksCached.plist"));
    return true;
}

QString WinetricksInstallation::sectionOfWinetrick(const QString &winetrick, const QString &script)
{
    // With the blank, "ie6" never takes the section of "ie6_full".
    const QString declaration = WinetricksVerbs::kDeclaration + winetrick + QLatin1Char(' ');
    const qsizetype at = script.indexOf(declaration);
    if (winetrick.isEmpty() || at < 0)
        return {};
    QString section = script.mid(at + declaration.size());
    const qsizetype next = section.indexOf(WinetricksVerbs::kDeclaration);
    if (next >= 0)
        section.truncate(next);
    const qsizetype stats = section.indexOf(QLatin1String("winetricks_stats_save()"));
    if (stats >= 0)
        section.truncate(stats);
    return section;
}

void WinetricksInstallation::manuallyDownloadWinetrick(const QString &winetrick, const QString &wrapperPath)
{
    for (const auto &[name, file] : catalogueFiles()) {
        if (name == winetrick)
            downloadFileFromMarrowgateWebsiteToWinetrick(file, winetrick);
    }
    if (m_walkedWinetricks.contains(winetrick))
        return;
    const QString script = scriptOf(wrapperPath);
    const QString section = sectionOfWinetrick(winetrick, script);
    if (section.isNull())
        return;
    m_walkedWinetricks.insert(winetrick);

    const QString call = QStringLiteral("w_call ");
    for (qsizetype at = section.indexOf(call); at >= 0; at = section.indexOf(call, at + call.size())) {
        if (at > 0 && section.at(at - 1) == QLatin1Char('"'))
            continue;
        const QString called = firstWordOfLine(section, at + call.size());
        if (!called.startsWith(QLatin1Char('$')) && !called.startsWith(QLatin1Char('"')) && called != winetrick)
            manuallyDownloadWinetrick(called, wrapperPath);
    }
    for (const QString &helper : calledHelpers(section))
        downloadHelperWinetrick(helper, script);
    downloadWDownloadManualWinetrick(winetrick, section);
    downloadWDownloadWinetrick(winetrick, section);
    m_walkedWinetricks.remove(winetrick);
}

QList<WinetricksInstallation::ScriptDownload> WinetricksInstallation::downloadsOfSection(const QString &section)
{
    QList<ScriptDownload> downloads;
    const QString marker = QStringLiteral("w_download ");
    for (qsizetype at = indexOutsideComments(section, marker, 0); at >= 0;
         at = indexOutsideComments(section, marker, at + marker.size())) {
        if (at > 0 && section.at(at - 1) == QLatin1Char('#'))
            continue;
        const QString line = logicalLine(section, at + marker.size());
        QString address = getFromString(line, 1);
        if (address.isNull())
            break;
        address.replace(QStringLiteral("$WINETRICKS_SOURCEFORGE"), ServiceSettings::sourceForgeDownloadBase());
        address = unquoted(address);
        // Any other script variable is known only when the script runs.
        if (address.contains(QLatin1Char('$')))
            break;
        const QString given = getFromString(line, 3);
        const QString named = resolvedFileName(given, section);
        // Winetricks itself fetches a file it names only when it runs.
        if (named.isNull() && !given.isNull())
            continue;
        downloads.append({address, getFromString(line, 2), named.isEmpty() ? fileNameOfAddress(address) : named});
    }
    return downloads;
}

void WinetricksInstallation::downloadWDownloadWinetrick(const QString &winetrick, const QString &section)
{
    const QList<ScriptDownload> downloads = downloadsOfSection(section);
    for (int restart = 0; restart <= ScanRestarts; ++restart) {
        // Files already cached and matching are passed over on a restart.
        const bool failed = std::any_of(downloads.cbegin(), downloads.cend(), [&](const ScriptDownload &download) {
            return !downloadFileAtURL(download.address, download.name, download.checksum, winetrick);
        });
        if (!failed || m_session.cancelled())
            return;
    }
}

void WinetricksInstallation::downloadHelperWinetrick(const QString &helper, const QString &script)
{
    const QString definition = QLatin1Char('\n') + helper + QStringLiteral("()");
    const qsizetype start = script.indexOf(definition);
    if (start < 0 || m_walkedHelpers.contains(helper))
        return;
    QString body = script.mid(start + definition.size());
    const qsizetype nextHelper = body.indexOf(QLatin1String("\nhelper_"));
    if (nextHelper >= 0)
        body.truncate(nextHelper);
    const qsizetype nextVerb = body.indexOf(QLatin1String("w_metadata "));
    if (nextVerb >= 0)
        body.truncate(nextVerb);

    m_walkedHelpers.insert(helper);
    for (const QString &called : calledHelpers(body))
        downloadHelperWinetrick(called, script);

    const QString marker = QStringLiteral("w_download_to ");
    for (int restart = 0; restart <= ScanRestarts; ++restart) {
        bool failed = false;
        bool ended = false;
        for (qsizetype at = indexOutsideComments(body, marker, 0); at >= 0 && !failed && !ended;
             at = indexOutsideComments(body, marker, at + marker.size())) {
            const qsizetype newline = body.indexOf(QLatin1Char('\n'), at);
            const QString rest = body.mid(at + marker.size(), newline < 0 ? -1 : newline - at - marker.size());
            const QStringList fields = rest.split(QLatin1Char(' '));
            const QString address = fields.size() < 2 ? QString() : unquoted(fields.at(1));
            if (address.isEmpty() || fileNameOfAddress(address).isEmpty()) {
                ended = true;
                continue;
            }
            const QString given = getFromString(rest, 4);
            const QString named = resolvedFileName(given, body);
            if (named.isNull() && !given.isNull())
                continue;
            failed = !downloadFileAtURL(address, named.isEmpty() ? fileNameOfAddress(address) : named,
                                        getFromString(rest, 3), fields.first());
        }
        if (!failed || m_session.cancelled())
            break;
    }
    m_walkedHelpers.remove(helper);
}

std::optional<WinetricksInstallation::ScriptDownload> WinetricksInstallation::manualDownloadOfSection(const QString &section)
{
    const QString marker = QStringLiteral("w_download_manual ");
    const qsizetype at = indexOutsideComments(section, marker, 0);
    if (at < 0)
        return std::nullopt;
    const QString line = logicalLine(section, at + marker.size());
    const QString name = resolvedFileName(getFromString(line, 2), section);
    if (name.isEmpty())
        return std::nullopt;
    return ScriptDownload{unquoted(getFromString(line, 1)), getFromString(line, 3), name};
}

void WinetricksInstallation::downloadWDownloadManualWinetrick(const QString &winetrick, const QString &section)
{
    const std::optional<ScriptDownload> manual = manualDownloadOfSection(section);
    if (!manual)
        return;
    const QString &name = manual->name;
    if (name == QLatin1String("gacutil-net40.tar.bz2")) {
        downloadFileFromMarrowgateWebsiteToWinetrick(name, QStringLiteral("dotnet40"));
        return;
    }
    const QString folder = localFolderForWinetrick(winetrick);
    if (folder.isNull() || !SystemPaths::isSingleFileName(name))
        return;
    const QString &checksum = manual->checksum;
    const QString file = folder + name;
    if (QRXFileManager::regularFileExistsAtPath(file) && doesSHAChecksum(checksum, file, winetrick))
        return;
    const QString &address = manual->address;
    if (!QRXString::isAValidURL(address))
        return;

    m_controller.setProgressTitle(MGLocalized("Please, download %1 and put in the opened folder").arg(name));
    QDir().mkpath(folder);
    const auto openBoth = [&] {
        QDesktopServices::openUrl(QUrl(address));
        QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
    };
    openBoth();
    while (!QRXFileManager::regularFileExistsAtPath(file)) {
        const bool saved = m_controller.askYesNo(
            AlertTypeWarning,
            MGLocalized("You need to download %1 and move it into the opened folder, otherwise the winetrick "
                        "installation won't work. Do you have already saved the file?")
                .arg(name),
            true);
        if (!saved) {
            if (m_controller.askYesNo(AlertTypeError,
                                      MGLocalized("You haven't saved the file yet! If you don't save that file in that "
                                                  "folder the winetricks installation won't work! Are you sure you "
                                                  "want to continue without downloading?"),
                                      false))
                break;
        } else if (!QRXFileManager::regularFileExistsAtPath(file)) {
            openBoth();
        }
    }
    if (QRXFileManager::regularFileExistsAtPath(file) && doesSHAChecksum(checksum, file, winetrick))
        return;
    if (m_controller.askYesNo(AlertTypeError,
                              MGLocalized("The checksum of the downloaded file doesn't match with the one specified in "
                                          "the winetricks.sh file. If you don't replace it with the correct file, the "
                                          "winetrick installation will fail. Do you want to replace it?"),
                              true)) {
        downloadWDownloadManualWinetrick(winetrick, section);
        return;
    }
    m_analytics.sendErrorDuringAction(
        QStringLiteral("Wrong checksum for \"%1\" of winetrick \"%2\" (manual)").arg(name, winetrick),
        QStringLiteral("Wrapper creation -> Checksum invalid"));
}

bool WinetricksInstallation::downloadFileAtURL(const QString &url, const QString &name, const QString &checksum,
                                               const QString &winetrick)
{
    const QString folder = localFolderForWinetrick(winetrick);
    // Names come from the script: each must stay one file inside the cache.
    if (folder.isNull() || !SystemPaths::isSingleFileName(name) || name.contains(QLatin1Char('$'))) {
        addFailure(MGLocalized("The \"%1\" file from the winetrick \"%2\" couldn't be downloaded.").arg(name, winetrick));
        return false;
    }
    const QString target = folder + name;
    if (QRXFileManager::regularFileExistsAtPath(target) && doesSHAChecksum(checksum, target, winetrick))
        return true;
    if (!QDir().mkpath(folder) || !QRXString::isAValidURL(url)) {
        addFailure(MGLocalized("The \"%1\" file from the winetrick \"%2\" couldn't be downloaded.").arg(name, winetrick));
        return false;
    }

    const QString type = QStringLiteral("winetrick ") + winetrick;
    const QString archivePrefix = ServiceSettings::webArchivePrefix();
    const auto fetched = [&](const QString &address) {
        QFile::remove(target);
        return m_controller.downloadFile(address, target, type, false);
    };
    bool downloadedInLastRound = false;
    for (int round = 0; round < DownloadRounds; ++round) {
        downloadedInLastRound = false;
        if (fetched(url)) {
            downloadedInLastRound = true;
            if (doesSHAChecksum(checksum, target, winetrick))
                return true;
        }
        if (!archivePrefix.isEmpty() && fetched(archivePrefix + url)) {
            downloadedInLastRound = true;
            if (doesSHAChecksum(checksum, target, winetrick))
                return true;
        }
        QFile::remove(target);
        if (m_session.cancelled())
            break;
        QThread::msleep(static_cast<unsigned long>(m_downloadRoundPause.count()));
    }
    if (downloadedInLastRound) {
        addFailure(MGLocalized("The checksum of \"%1\" from the winetrick \"%2\" doesn't match with the one specified "
                               "in the winetricks.sh file.")
                       .arg(name, winetrick));
        m_analytics.sendErrorDuringAction(QStringLiteral("Wrong checksum for \"%1\" of winetrick \"%2\"").arg(name, winetrick),
                                          QStringLiteral("Wrapper creation -> Checksum invalid"));
    } else {
        addFailure(MGLocalized("The \"%1\" file from the winetrick \"%2\" couldn't be downloaded.").arg(name, winetrick));
        m_analytics.sendErrorDuringAction(QStringLiteral("\"%1\" of winetrick \"%2\"").arg(name, winetrick),
                                          QStringLiteral("Wrapper creation -> Winetrick download failed"));
    }
    return false;
}

void WinetricksInstallation::downloadFileFromMarrowgateWebsiteToWinetrick(const QString &file, const QString &winetrick)
{
    const QString folder = localFolderForWinetrick(winetrick);
    const QString catalogue = ServiceSettings::catalogueServerURL();
    if (folder.isNull() || catalogue.isEmpty() || QRXFileManager::regularFileExistsAtPath(folder + file))
        return;
    QDir().mkpath(folder);
    m_controller.downloadFile(catalogue + QStringLiteral("wineskin/winetricks/") + winetrick + QLatin1Char('/') + file,
                              folder + file, QStringLiteral("winetrick ") + winetrick, false);
}

bool WinetricksInstallation::doesSHAChecksum(const QString &checksum, const QString &filePath, const QString &)
{
    const QString expected = checksum.trimmed();
    if (expected.size() != 40 && expected.size() != 64)
        return true;
    const QString digest = QRXFileManager::checksum(
        expected.size() == 64 ? QRXFileManager::ChecksumSHA256 : QRXFileManager::ChecksumSHA1, filePath);
    // A digest that can't be computed proves nothing about the file: it is no match.
    if (QRXFileManager::digestsMatch(digest, expected))
        return true;
    QFile::remove(filePath);
    return false;
}

QString WinetricksInstallation::localFolderForWinetrick(const QString &winetrick)
{
    if (!SystemPaths::isSingleFileName(winetrick) || winetrick.contains(QLatin1Char('$')))
        return {};
    return SystemPaths::winetricksCacheFolder() + QLatin1Char('/') + winetrick + QLatin1Char('/');
}

QString WinetricksInstallation::getFromString(const QString &line, int wordNumber)
{
    if (line.isNull() || wordNumber <= 0)
        return {};
    const QString text = line.trimmed();
    if (text.isEmpty())
        return {};
    QString word;
    QString rest;
    if (text.startsWith(QLatin1Char('"'))) {
        const qsizetype close = text.indexOf(QLatin1Char('"'), 1);
        word = close < 0 ? text.mid(1) : text.mid(1, close - 1);
        rest = close < 0 ? QString() : text.mid(close + 1);
    } else {
        const qsizetype blank = text.indexOf(QLatin1Char(' '));
        word = blank < 0 ? text : text.left(blank);
        rest = blank < 0 ? QString() : text.mid(blank);
    }
    return wordNumber == 1 ? word : getFromString(rest, wordNumber - 1);
}

void WinetricksInstallation::verifyingWinetrickThatChangesEngine(const QStringList &words, const QString &portName)
{
    const std::optional<NSWineskinEngine> engine = NSWineskinEngine::wineskinEngineWithString(words.value(0));
    QString link;
    const QString second = words.value(1);
    if (second.size() > 1 && QRXString::isAValidURL(second.mid(1, second.size() - 2)))
        link = second.mid(1, second.size() - 2);
    m_controller.enginePreparation().prepareEngine(engine, link, portName);
}

void WinetricksInstallation::changeEngineTo(const QString &engineName, const QString &wrapperPath)
{
    if (m_controller.enginePreparation().extractEngine(engineName, wrapperPath) == 0)
        return;
    // Everyone may run the engine; only its owner may change it.
    const QString bundle = wrapperPath + QStringLiteral("/Contents/Frameworks/wswine.bundle");
    if (!WinetricksScript::makeExecutable(bundle))
        addFailure(MGLocalized("The engine of \"%1\" couldn't be made executable.").arg(wrapperPath));
    EnginePreparation::runEngineSetupSteps(wrapperPath);
}

bool WinetricksInstallation::setWinetricksSilent(bool silent, const QString &wrapperPath)
{
    const QString path = NSPathUtilities::winetricksBinaryForPortAtPath(wrapperPath);
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return false;
    const QString script = QString::fromUtf8(file.readAll());
    file.close();
    if (!AtomicFile::writeText(path, WinetricksScript::withUnattendedMode(script, silent)))
        return false;
    return WinetricksScript::makeExecutable(path);
}
