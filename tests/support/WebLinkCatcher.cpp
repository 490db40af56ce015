#include "tests/support/WebLinkCatcher.h"

#include <QDesktopServices>

namespace {

const char *const kSchemes[] = {"http", "https"};

}

WebLinkCatcher::WebLinkCatcher()
{
    for (const char *scheme : kSchemes)
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
}

WebLinkCatcher::~WebLinkCatcher()
{
    for (const char *scheme : kSchemes)
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

void WebLinkCatcher::open(const QUrl &url)
{
    opened.append(url.toString(QUrl::FullyEncoded));
}
