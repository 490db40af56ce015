#pragma once

#include "widgets/QRXWebEngineContent.h"

#include <QWebEnginePage>

// The page of a web view: every navigation the page itself starts (links,
// forms, redirects, scripts) is put to the view's policy first.
class QRXWebPage : public QWebEnginePage
{
    Q_OBJECT

public:
    QRXWebPage(QWebEngineProfile *profile, QRXWebEngineContent::Client *view, QObject *parent);

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage *createWindow(WebWindowType type) override;

private:
    QRXWebEngineContent::Client *m_view = nullptr;
};
