#include "widgets/QRXWebPopupPage.h"


QRXWebPopupPage::QRXWebPopupPage(QWebEngineProfile *profile, QRXWebEngineContent::Client *view, QObject *parent)
    : QWebEnginePage(profile, parent)
    , m_view(view)
{
}

bool QRXWebPopupPage::acceptNavigationRequest(const QUrl &url, NavigationType, bool isMainFrame)
{
    if (!isMainFrame)
        return false;
    // A window a script opens empty to write into has nothing to show here.
    const bool blank = url.isEmpty() || url.toString() == QLatin1String("about:blank");
    if (!blank && m_view->followNavigation(url, std::nullopt))
        m_view->linkFollowed(url);
    deleteLater();
    return false;
}
