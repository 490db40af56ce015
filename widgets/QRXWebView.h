#pragma once

#include "widgets/QRXWebEngineContent.h"

#include <QByteArray>
#include <QColor>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <optional>

class QRXWebViewNavigationBar;
class QVBoxLayout;
class QWebEngineView;

// A web view with a navigation bar. The web engine behind it is loaded and
// started only when the view is on screen with something to show, so windows
// that hold web views they never show load no engine and start no browser
// processes.
class QRXWebView : public QWidget, private QRXWebEngineContent::Client
{
    Q_OBJECT

public:
    explicit QRXWebView(QWidget *parent = nullptr);
    ~QRXWebView() override;

    // NO for an address the view can't show (only web addresses and
    // "about:blank" can be).
    virtual bool loadURLWithString(const QString &address);
    virtual void loadHTMLString(const QString &html);
    void showErrorMessage(const QString &message);
    // The error message the view shows (or will show once on screen); null
    // while it shows anything else.
    QString errorMessage() const { return m_errorMessage; }

signals:
    // The engine has finished loading what the view shows.
    void pageLoadFinished(bool ok);

public:
    // Stops whatever the page plays and shows nothing.
    void loadEmptyPage();

    // NO: the page is drawn on a transparent ground, so what lies behind the
    // view shows through wherever the page has no background of its own.
    void setDrawsBackground(bool drawsBackground);
    bool drawsBackground() const { return m_drawsBackground; }

    void setHideNavigationBar(bool hide);
    bool hidesNavigationBar() const { return m_hidesNavigationBar; }
    // Made when the view is first shown with its bar, or when asked for here.
    QRXWebViewNavigationBar *navigationBar();

    // How many steps the text is enlarged (negative: made smaller).
    qint64 zoomTimes() const { return m_zoomTimes; }
    static double zoomFactorForTimes(qint64 zoomTimes);

    virtual QColor navigationBarButtonsTextColor() const;

    // The engine's view; null until the view has been shown with a page.
    QWebEngineView *engineView() const { return m_engine ? m_engine->engineView() : nullptr; }

    // The policy the page asks before it navigates on its own; the base lets
    // every web address in.
    bool followNavigation(const QUrl &url, const std::optional<QByteArray> &httpBody) override;
    // The same for a frame inside the page: no answer may have an effect
    // beyond the frame.
    bool allowsFrameNavigation(const QUrl &url) override;
    // A form of the page was submitted to the address: its fields are read
    // from the page and the form is sent again when the policy lets it in.
    void followFormSubmission(const QUrl &url);
    // Shows an address the policy has let in, as a link of the page would.
    void followLinkInPage(const QUrl &url);

    static bool isWebAddress(const QUrl &url);
    // Tests that run without a display of their own switch the engine off:
    // a view then keeps what it was asked to show, unshown, and starts none of
    // the engine's processes. The program never does.
    static void setWebEnginesEnabled(bool enabled);

protected:
    void setZoomTimes(qint64 zoomTimes);
    // Something other than a loaded address took the page's place.
    virtual void pageReplaced() {}
    void showEvent(QShowEvent *event) override;

private:
    enum class Content { Address, Html, ErrorMessage, Empty };
    struct Pending
    {
        Content content;
        QString text;
    };

    void present(Content content, const QString &text);
    void showPending();
    bool makeEngineView();
    void formSubmitted(const QUrl &url) override { followFormSubmission(url); }
    void linkFollowed(const QUrl &url) override { followLinkInPage(url); }
    void loadFinished(bool ok) override { emit pageLoadFinished(ok); }
    void loadFailed(const QUrl &url, const QString &errorString) override;
    void historyChanged() override { updateNavigationButtons(); }
    void makeNavigationBar();
    void updateNavigationButtons();
    static QString errorPageHtml(const QString &message);

    QVBoxLayout *m_layout = nullptr;
    QRXWebViewNavigationBar *m_navigationBar = nullptr;
    QWidget *m_placeholder = nullptr;
    QRXWebEngineContent *m_engine = nullptr;
    std::optional<Pending> m_pending;
    qint64 m_zoomTimes = 0;
    QString m_errorMessage;
    bool m_drawsBackground = true;
    bool m_hidesNavigationBar = false;
};
