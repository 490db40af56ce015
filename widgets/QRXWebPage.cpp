#include "widgets/QRXWebPage.h"

#include "widgets/QRXWebPopupPage.h"

QRXWebPage::QRXWebPage(QWebEngineProfile *profile, QRXWebEngineContent::Client *view, QObject *parent)
    : QWebEnginePage(profile, parent)
    , m_view(view)
{
}

bool QRXWebPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    // Loads the view was asked for, and going back, forward or reloading
    // pages it has already let in, passed the policy when they were asked.
    if (type == NavigationTypeTyped || type == NavigationTypeBackForward || type == NavigationTypeReload)
        return true;
    if (!isMainFrame)
        return m_view->allowsFrameNavigation(url);
    if (type == NavigationTypeFormSubmitted) {
        // The engine hands over no form body: the view reads the form's fields
        // from the page and sends the form again itself when the policy agrees.
        m_view->formSubmitted(url);
        return false;
    }
    return m_view->followNavigation(url, std::nullopt);
}

QWebEnginePage *QRXWebPage::createWindow(WebWindowType)
{
    return new QRXWebPopupPage(profile(), m_view, parent());
}
