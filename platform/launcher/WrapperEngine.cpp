#include "platform/launcher/WrapperEngine.h"

#include "platform/AtomicFile.h"
#include "platform/WineLocator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

namespace {

const QString kVersionPattern = QStringLiteral("[0-9]+(\\.[0-9]+)*([\\-\\.]{1}rc[0-9]+)?(\\-[0-9]+)?");
const QString kEngineNamePattern
    = QStringLiteral("[A-Z]{2}[0-9]+Wine(CX|CXG|Staging|Proton)?(Gnutls|Vulkan)?(64Bit)?[0-9\\.]+[^\\n]*");

// A Mac engine's wine can't start here, or starts a script that fails; only a
// program that answers like Wine counts as runnable. Ten seconds is far more
// than any Wine needs to print its version.
QString askVersion(const QString &wine)
{
    if (wine.isEmpty() || !QFileInfo(wine).isExecutable())
        return {};
    QProcess process;
    process.setProgram(wine);
    process.setArguments({QStringLiteral("--version")});
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted(10000))
        return {};
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(1000);
        return {};
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    const QString answer = QString::fromLocal8Bit(process.readAll()).trimmed();
    return answer.startsWith(QLatin1String("wine-")) ? answer : QString();
}

QString bracketed(const QString &text)
{
    const qsizetype open = text.indexOf(QLatin1Char('('));
    if (open < 0)
        return {};
    const qsizetype close = text.indexOf(QLatin1Char(')'), open + 1);
    return close < 0 ? QString() : text.mid(open + 1, close - open - 1);
}

}

QString WrapperEngine::bundleBinFolder(const QString &wrapperPath)
{
    for (const QString &relative : {QStringLiteral("/Contents/Frameworks/wswine.bundle/bin"),
                                    QStringLiteral("/Contents/Resources/WineskinEngine.bundle/Wine/bin")}) {
        if (QFileInfo(wrapperPath + relative).isDir())
            return wrapperPath + relative;
    }
    return {};
}

WrapperEngine WrapperEngine::find(const QString &wrapperPath)
{
    WrapperEngine engine;
    const QString bin = bundleBinFolder(wrapperPath);
    if (!bin.isEmpty()) {
        const QString wine = bin + QStringLiteral("/wine");
        const QString answer = askVersion(wine);
        if (!answer.isEmpty()) {
            engine.m_wine = wine;
            engine.m_binFolder = bin;
            engine.m_versionAnswer = answer;
            const QString wineserver = bin + QStringLiteral("/wineserver");
            engine.m_wineserver = QFileInfo(wineserver).isExecutable() ? wineserver : QString();
            return engine;
        }
    }
    engine.m_wine = WineLocator::systemWine();
    engine.m_wineserver = WineLocator::systemWineserver();
    engine.m_versionAnswer = askVersion(engine.m_wine);
    return engine;
}

void WrapperEngine::addToEnvironment(QProcessEnvironment &environment) const
{
    environment.insert(QStringLiteral("WINE"), m_wine);
    if (!m_wineserver.isEmpty())
        environment.insert(QStringLiteral("WINESERVER"), m_wineserver);
    if (!m_binFolder.isEmpty()) {
        const QString path = environment.value(QStringLiteral("PATH"));
        environment.insert(QStringLiteral("PATH"), path.isEmpty() ? m_binFolder : m_binFolder + QLatin1Char(':') + path);
    }
}

bool WrapperEngine::versionAnswerParses(const QString &answer)
{
    if (!answer.startsWith(QLatin1String("wine-")))
        return false;
    const QString inBrackets = bracketed(answer);
    QString version = answer;
    version.remove(QLatin1Char('\n')).remove(QLatin1Char('\r')).remove(QStringLiteral("wine-"));
    if (inBrackets == QLatin1String("Staging"))
        version.chop(inBrackets.size() + 3);
    static const QRegularExpression whole(QRegularExpression::anchoredPattern(kVersionPattern));
    return whole.match(version).hasMatch();
}

QString WrapperEngine::engineNameForAnswer(const QString &answer, bool is64Bit)
{
    if (!answer.startsWith(QLatin1String("wine-")))
        return {};
    static const QRegularExpression leading(QStringLiteral("\\A") + kVersionPattern);
    const QRegularExpressionMatch match = leading.match(answer.mid(5));
    if (!match.hasMatch())
        return {};
    const bool staging = bracketed(answer) == QLatin1String("Staging");
    // WS11: the engine generation of the current wrapper layout.
    return QStringLiteral("WS11Wine") + (staging ? QStringLiteral("Staging") : QString())
           + (is64Bit ? QStringLiteral("64Bit") : QString()) + match.captured(0);
}

bool WrapperEngine::isEngineName(const QString &text)
{
    static const QRegularExpression general(QRegularExpression::anchoredPattern(kEngineNamePattern));
    return general.match(text).hasMatch();
}

QString WrapperEngine::writeVersionFileWhereNeeded(const QString &wrapperPath) const
{
    if (!isValid() || versionAnswerParses(m_versionAnswer))
        return {};
    const QString bundle = wrapperPath + QStringLiteral("/Contents/Frameworks/wswine.bundle");
    const QString versionFile = bundle + QStringLiteral("/version");
    const QFileInfo info(versionFile);
    if (info.exists() && !info.isFile())
        return {};
    if (info.isFile()) {
        QFile file(versionFile);
        if (file.open(QIODevice::ReadOnly)) {
            const QString firstLine = QString::fromLatin1(file.readLine()).trimmed();
            if (isEngineName(firstLine))
                return {};
        }
    }
    const bool is64Bit = QFileInfo(m_wine).fileName().endsWith(QLatin1String("64"))
                         || (!m_binFolder.isEmpty() && QFileInfo::exists(m_binFolder + QStringLiteral("/wine64")));
    const QString name = engineNameForAnswer(m_versionAnswer, is64Bit);
    if (name.isEmpty() || !QDir().mkpath(bundle))
        return {};
    return AtomicFile::writeText(versionFile, name + QLatin1Char('\n')) ? name : QString();
}
