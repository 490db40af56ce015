#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <functional>
#include <optional>

class QWebEngineView;
class QWidget;

// The web engine's side of a web view. The engine lives in a library of its
// own, loaded when the first web view shows a page: its libraries and the
// OpenGL context it draws with weigh tens of megabytes, and a start whose
// first window shows no page never pays them. Only virtual calls cross
// between the two, in both directions, so neither links the other.
class QRXWebEngineContent
{
public:
    // What the engine asks of the view and tells it.
    class Client
    {
    public:
        virtual bool followNavigation(const QUrl &url, const std::optional<QByteArray> &httpBody) = 0;
        virtual bool allowsFrameNavigation(const QUrl &url) = 0;
        // A form of the page was submitted to the address.
        virtual void formSubmitted(const QUrl &url) = 0;
        // The page asked for a new window, with this address let in already.
        virtual void linkFollowed(const QUrl &url) = 0;
        virtual void loadFinished(bool ok) = 0;
        // A load of the address failed for a reason of the network or the site.
        virtual void loadFailed(const QUrl &url, const QString &errorString) = 0;
        // What going back and forward can do may have changed.
        virtual void historyChanged() = 0;

    protected:
        ~Client() = default;
    };

    virtual ~QRXWebEngineContent() = default;

    // The widget that shows the page, made a child of the parent given.
    virtual QWidget *widget() = 0;
    virtual QWebEngineView *engineView() = 0;

    virtual void back() = 0;
    virtual void forward() = 0;
    virtual void reload() = 0;
    virtual bool canGoBack() = 0;
    virtual bool canGoForward() = 0;
    virtual void setZoomFactor(double factor) = 0;
    virtual void setDrawsBackground(bool drawsBackground) = 0;
    virtual void load(const QUrl &url) = 0;
    // A form post of the body to the address.
    virtual void post(const QUrl &url, const QByteArray &body) = 0;
    virtual void setHtml(const QString &html, const QUrl &baseUrl) = 0;
    // The method and body of the form the page last submitted, taken from the
    // page ("method" and "body"; empty when none), given to the handler later.
    virtual void takeFormPost(const std::function<void(const QVariantMap &post)> &handler) = 0;
};

// The entry of the engine's library, by this name: a new content in the
// parent, or null.
using QRXMakeWebEngineContent = QRXWebEngineContent *(*)(QWidget *parent, QRXWebEngineContent::Client *client,
                                                          bool drawsBackground);
inline constexpr char kQRXMakeWebEngineContentName[] = "marrowgateMakeWebEngineContent";
