#include "tests/support/CatalogueArchives.h"

#include "tests/support/MainThreadAllowance.h"

#include "platform/AtomicFile.h"
#include "platform/PropertyList.h"
#include "platform/QRXTask.h"
#include "platform/WineLocator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QVariantMap>

bool CatalogueArchives::writeExecutable(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    return AtomicFile::writeData(path, text)
           && QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                              | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
}

QString CatalogueArchives::sevenZip()
{
    const QString found = QStandardPaths::findExecutable(QStringLiteral("7za"));
    return found.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("7z")) : found;
}

bool CatalogueArchives::packTar7z(const QString &staging, const QString &entry, const QString &tarName,
                                  const QString &archive)
{
    const QString tar = staging + QLatin1Char('/') + tarName;
    return MainThreadAllowance::runTool({QStringLiteral("tar"), QStringLiteral("-cf"), tar, entry}, staging).succeeded()
           && MainThreadAllowance::runTool({sevenZip(), QStringLiteral("a"), QStringLiteral("-mx1"), archive, tar}, staging).succeeded();
}

bool CatalogueArchives::makeMasterWrapper(const QString &bundle, const QString &version, const QString &launcher)
{
    const QString contents = bundle + QStringLiteral("/Contents");
    if (!QDir().mkpath(contents + QStringLiteral("/MacOS")) || !QDir().mkpath(contents + QStringLiteral("/Resources")))
        return false;
    if (!launcher.isEmpty() && !QFile::copy(launcher, contents + QStringLiteral("/MacOS/WineskinLauncher")))
        return false;
    const QVariantMap plist{{QStringLiteral("CFBundleVersion"), QString(version).replace(QLatin1Char('-'), QLatin1Char(' '))},
                            {QStringLiteral("CFBundleExecutable"), QStringLiteral("WineskinLauncher")},
                            {QStringLiteral("CFBundleIconFile"), QStringLiteral("Wineskin")},
                            {QStringLiteral("Program Name and Path"), QStringLiteral("/nothing.exe")}};
    return PropertyList::writeToFile(contents + QStringLiteral("/Info.plist"), plist)
           && writeExecutable(contents + QStringLiteral("/Resources/WineskinMenuScripts/WineskinQuitScript"),
                              "#!/bin/bash\nwineskinAppChoice=1\nexit 0\n")
           && writeExecutable(contents + QStringLiteral("/Frameworks/bin/Wineskin"), "#!/bin/sh\nexit 0\n")
           && writeExecutable(bundle + QStringLiteral("/Wineskin.app/Contents/MacOS/Wineskin"), "#!/bin/sh\nexit 0\n");
}

bool CatalogueArchives::makeEngineBundle(const QString &bundle, const QString &engineName, qsizetype padding)
{
    const QByteArray wine = "#!/bin/sh\nexec '" + WineLocator::systemWine().toUtf8() + "' \"$@\"\n";
    const QByteArray server = "#!/bin/sh\nexec '" + WineLocator::systemWineserver().toUtf8() + "' \"$@\"\n";
    QByteArray noise(padding, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
    QDir().mkpath(bundle + QStringLiteral("/share"));
    return writeExecutable(bundle + QStringLiteral("/bin/wine"), wine)
           && writeExecutable(bundle + QStringLiteral("/bin/wineserver"), server)
           && AtomicFile::writeText(bundle + QStringLiteral("/version"), engineName + QLatin1Char('\n'))
           && AtomicFile::writeData(bundle + QStringLiteral("/share/padding.bin"), noise);
}

bool CatalogueArchives::buildMasterWrapperArchive(const QString &archive, const QString &version,
                                                  const QString &bundleName, const QString &launcher,
                                                  const QString &staging)
{
    return makeMasterWrapper(staging + QLatin1Char('/') + bundleName, version, launcher)
           && packTar7z(staging, bundleName, bundleName + QStringLiteral(".tar"), archive);
}

bool CatalogueArchives::buildEngineArchive(const QString &archive, const QString &engineName, qsizetype padding,
                                           const QString &staging)
{
    return makeEngineBundle(staging + QStringLiteral("/wswine.bundle"), engineName, padding)
           && packTar7z(staging, QStringLiteral("wswine.bundle"), engineName + QStringLiteral(".tar"), archive);
}
