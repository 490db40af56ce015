#include "platform/AddressSecurity.h"

#include "platform/Localization.h"

#include <QHostAddress>

bool AddressSecurity::isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

bool AddressSecurity::isEncryptedOrFromThisMachine(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    return scheme == QLatin1String("http") && isLoopbackHost(url.host());
}

QString AddressSecurity::insecureProgramAddressMessage(const QString &address)
{
    return MGLocalized("The address %1 isn't secure (https), so the program it leads to won't be downloaded.").arg(address);
}
