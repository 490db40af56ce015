#include "platform/QRXWorkspace.h"

#include "platform/DispatchQueue.h"

#include <QDesktopServices>

bool QRXWorkspace::isWebAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

bool QRXWorkspace::openWebAddress(const QUrl &url)
{
    if (!isWebAddress(url))
        return false;
    // The desktop's handlers are called from the main thread.
    return DispatchQueue::returnThreadSafeBlock<bool>([url] { return QDesktopServices::openUrl(url); }, false);
}
