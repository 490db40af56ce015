#include "installation/NSValidPortDelegate.h"

#include "model/DescriptionFile.h"
#include "model/NSPathUtilities.h"
#include "model/WrapperFileNames.h"
#include "platform/QRXFileManager.h"

#include <QFileInfo>

NSValidPortDelegate NSValidPortDelegate::allocAndInitWithID(qint64 validPortID)
{
    NSValidPortDelegate delegate;
    delegate.setValidPortID(validPortID);
    return delegate;
}

bool NSValidPortDelegate::panelShouldEnableURL(const QString &path) const
{
    const QString name = QFileInfo(path).fileName().toLower();
    if (name.endsWith(QLatin1String(".app")))
        return doesPathMatches(path);
    // Other folders can be opened to look inside.
    return QRXFileManager::directoryExistsAtPath(path);
}

bool NSValidPortDelegate::doesPathMatches(const QString &path) const
{
    if (!QRXFileManager::regularFileExistsAtPath(NSPathUtilities::wineskinLauncherBinForPortAtPath(path)))
        return false;
    if (m_anyWineskinPortAllowed)
        return true;
    const QString json = path + QLatin1Char('/') + WrapperFileNames::catalogueDescription;
    const std::optional<QVariantMap> description
        = QFileInfo::exists(json)
              ? DescriptionFile::jsonDictionaryAtPath(json)
              : DescriptionFile::archivedDictionaryAtPath(path + QLatin1Char('/') + WrapperFileNames::legacyCatalogueDescription);
    if (!description || !description->contains(QStringLiteral("ID")))
        return false;
    // A number written as text names the same entry.
    bool ok = false;
    const qint64 id = description->value(QStringLiteral("ID")).toString().trimmed().toLongLong(&ok);
    return ok && id == m_validPortID;
}
