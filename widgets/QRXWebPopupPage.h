#pragma once

#include "widgets/QRXWebEngineContent.h"

#include <QWebEnginePage>

// Stands for the new window a page asks for: the view has none, so the
// first address meant for it is put to the view's policy like a link of
// the page, and the stand-in goes.
class QRXWebPopupPage : public QWebEnginePage
{
    Q_OBJECT

public:
    QRXWebPopupPage(QWebEngineProfile *profile, QRXWebEngineContent::Client *view, QObject *parent);

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;

private:
    QRXWebEngineContent::Client *m_view = nullptr;
};
