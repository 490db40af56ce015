#include "installation/NSValidInstallerDelegate.h"

#include "model/NSPathUtilities.h"
#include "platform/QRXFileManager.h"

#include <QFileInfo>

NSValidInstallerDelegate NSValidInstallerDelegate::allocAndInitWithName(const QString &name)
{
    NSValidInstallerDelegate delegate;
    delegate.setOriginalInstallerName(name);
    return delegate;
}

bool NSValidInstallerDelegate::panelShouldEnableURL(const QString &path) const
{
    if (m_originalInstallerName.isEmpty())
        return true;
    if (QRXFileManager::directoryExistsAtPath(path))
        return true;
    const QString name = QFileInfo(path).fileName().toLower();
    const bool installer = name.endsWith(QLatin1String(".exe")) || name.endsWith(QLatin1String(".bat"))
                           || name.endsWith(QLatin1String(".msi"));
    return installer && NSPathUtilities::isPathCompatibleWithStruct(name, m_originalInstallerName.toLower());
}
