#include "model/WrapperPrefix.h"

#include "model/NSPathUtilities.h"
#include "model/NSPortManager.h"
#include "model/NSWineskinEngine.h"

void WrapperPrefix::readRegistries()
{
    m_userRegistry = registryNamed(QStringLiteral("user"));
    m_systemRegistry = registryNamed(QStringLiteral("system"));
}

std::unique_ptr<NSWineRegistry> WrapperPrefix::registryNamed(const QString &name) const
{
    if (NSPathUtilities::winePrefixForPortAtPath(m_port.mainPortPath()).isEmpty())
        return nullptr;
    return NSWineRegistry::registriesFromFileNamed(name, m_port.mainPortPath());
}

QString WrapperPrefix::programFilesPathFor64bitsApplication(bool is64Bit) const
{
    const QString header = QStringLiteral("[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion]");
    QString entries;
    if (m_systemRegistry && m_systemRegistry->reloadContents())
        entries = m_systemRegistry->registryEntriesWithHeader(header);
    auto value = [&](const QString &key) {
        return NSWineRegistry::getStringValueForKeyFromRegistryEntries(key, entries)
            .replace(QStringLiteral("\\\\"), QStringLiteral("/"));
    };
    if (!is64Bit) {
        const QString x86 = value(QStringLiteral("ProgramFilesDir (x86)"));
        if (!x86.isEmpty())
            return x86;
    }
    const QString plain = value(QStringLiteral("ProgramFilesDir"));
    if (!plain.isEmpty())
        return plain;
    if (is64Bit)
        return QStringLiteral("C:/Program Files");
    const auto engine = NSWineskinEngine::wineskinEngineWithString(
        NSWineskinEngine::getWineskinWrapperEngineFromVersionFileOfPortAtPath(m_port.mainPortPath()));
    return engine && engine->is64Bit() ? QStringLiteral("C:/Program Files (x86)") : QStringLiteral("C:/Program Files");
}

QString WrapperPrefix::completeWindowsPath(const QString &windowsPath) const
{
    QString path = windowsPath;
    if (path.startsWith(QStringLiteral("%ProgramFiles%")))
        path.replace(QStringLiteral("%ProgramFiles%"), QStringLiteral("C:/*"));
    path = path.mid(3).replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString drive = NSPathUtilities::getMacPathForWindowsDrive(QLatin1Char('C'), m_port.mainPortPath());
    if (drive.isEmpty())
        return {};
    const QStringList matches = NSPathUtilities::filesCompatibleWithStructure(path, drive);
    return matches.isEmpty() ? QString() : NSPathUtilities::getWindowsPathForMacPath(matches.first(), m_port.mainPortPath());
}
