#pragma once

#include "widgets/QRXWebEngineContent.h"

#include <QObject>

class QWebEngineLoadingInfo;

// The web engine's view of a web view, with its page, in the engine's own
// library.
class QRXWebEngineViewContent : public QObject, public QRXWebEngineContent
{
    Q_OBJECT

public:
    QRXWebEngineViewContent(QWidget *parent, Client *client, bool drawsBackground);
    ~QRXWebEngineViewContent() override;

    QWidget *widget() override;
    QWebEngineView *engineView() override { return m_engineView; }
    void back() override;
    void forward() override;
    void reload() override;
    bool canGoBack() override;
    bool canGoForward() override;
    void setZoomFactor(double factor) override;
    void setDrawsBackground(bool drawsBackground) override;
    void load(const QUrl &url) override;
    void post(const QUrl &url, const QByteArray &body) override;
    void setHtml(const QString &html, const QUrl &baseUrl) override;
    void takeFormPost(const std::function<void(const QVariantMap &post)> &handler) override;

private:
    void loadingChanged(const QWebEngineLoadingInfo &info);

    Client *m_client;
    QWebEngineView *m_engineView;
};
