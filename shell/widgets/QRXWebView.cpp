#include "shell/widgets/QRXWebView.h"

#include "platform/Localization.h"
#include "platform/QRXWorkspace.h"
#include "shell/widgets/QRXWebPage.h"
#include "shell/widgets/QRXWebViewNavigationBar.h"

#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineHistory>
#include <QWebEngineHttpRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

#include <atomic>

#include <cmath>

namespace {

const QString kBlankAddress = QStringLiteral("about:blank");

// Notes the fields of a form as it is submitted (also by script), where the
// view can read them: the engine tells of the submission, not of its body.
const char kFormCaptureScript[] = R"JS(
(function () {
  function encode(text) {
    return encodeURIComponent(text).replace(/%20/g, '+');
  }
  function note(form, submitter) {
    var data = new FormData(form);
    if (submitter && submitter.name)
      data.append(submitter.name, submitter.value || '');
    var pairs = [];
    data.forEach(function (value, key) {
      pairs.push(encode(key) + '=' + encode(typeof value === 'string' ? value : value.name));
    });
    window.__marrowgateFormPost = { method: (form.method || 'get').toLowerCase(), body: pairs.join('&') };
  }
  window.addEventListener('submit', function (event) { note(event.target, event.submitter); }, true);
  var submit = HTMLFormElement.prototype.submit;
  HTMLFormElement.prototype.submit = function () { note(this, null); return submit.call(this); };
})();
)JS";

const char kTakeFormPostScript[] = "(function () { var post = window.__marrowgateFormPost || null; "
                                   "window.__marrowgateFormPost = null; return post; })()";

} // namespace

QRXWebView::QRXWebView(QWidget *parent)
    : QWidget(parent)
    , m_layout(new QVBoxLayout(this))
    , m_navigationBar(new QRXWebViewNavigationBar(this))
    , m_placeholder(new QWidget(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->addWidget(m_navigationBar);
    m_layout->addWidget(m_placeholder, 1);
    connect(m_navigationBar, &QRXWebViewNavigationBar::backClicked, this, [this] {
        if (m_engineView)
            m_engineView->back();
    });
    connect(m_navigationBar, &QRXWebViewNavigationBar::forwardClicked, this, [this] {
        if (m_engineView)
            m_engineView->forward();
    });
    connect(m_navigationBar, &QRXWebViewNavigationBar::reloadClicked, this, [this] {
        if (m_engineView)
            m_engineView->reload();
    });
}

QRXWebView::~QRXWebView()
{
    // The page goes before the view it is shown in, as the engine requires.
    if (m_engineView)
        delete m_engineView->page();
}

bool QRXWebView::isWebAddress(const QUrl &url)
{
    return QRXWorkspace::isWebAddress(url);
}

bool QRXWebView::loadURLWithString(const QString &address)
{
    if (address != kBlankAddress && (address.trimmed() != address || !isWebAddress(QUrl(address, QUrl::StrictMode))))
        return false;
    present(Content::Address, address);
    return true;
}

void QRXWebView::loadHTMLString(const QString &html)
{
    present(Content::Html, html);
    pageReplaced();
}

void QRXWebView::showErrorMessage(const QString &message)
{
    present(Content::ErrorMessage, message);
    pageReplaced();
}

void QRXWebView::loadEmptyPage()
{
    // Nothing plays in a page that was never made.
    if (m_engineView)
        present(Content::Empty, QString());
    else
        m_pending.reset();
    pageReplaced();
}

void QRXWebView::setDrawsBackground(bool drawsBackground)
{
    m_drawsBackground = drawsBackground;
    setAttribute(Qt::WA_TranslucentBackground, !drawsBackground);
    if (m_engineView) {
        m_engineView->setAttribute(Qt::WA_TranslucentBackground, !drawsBackground);
        m_engineView->page()->setBackgroundColor(drawsBackground ? QColor(Qt::white) : QColor(Qt::transparent));
    }
}

void QRXWebView::setHideNavigationBar(bool hide)
{
    m_navigationBar->setHidden(hide);
}

bool QRXWebView::hidesNavigationBar() const
{
    return m_navigationBar->isHidden();
}

double QRXWebView::zoomFactorForTimes(qint64 zoomTimes)
{
    // The engine takes factors from 0.25 to 5.
    return std::clamp(std::pow(1.2, double(std::clamp<qint64>(zoomTimes, -8, 9))), 0.25, 5.0);
}

void QRXWebView::setZoomTimes(qint64 zoomTimes)
{
    m_zoomTimes = zoomTimes;
    if (m_engineView)
        m_engineView->setZoomFactor(zoomFactorForTimes(zoomTimes));
}

QColor QRXWebView::navigationBarButtonsTextColor() const
{
    return palette().color(QPalette::ButtonText);
}

bool QRXWebView::followNavigation(const QUrl &url, const std::optional<QByteArray> &)
{
    return isWebAddress(url) || url.toString() == kBlankAddress;
}

bool QRXWebView::allowsFrameNavigation(const QUrl &url)
{
    return isWebAddress(url) || url.toString() == kBlankAddress;
}

void QRXWebView::followFormSubmission(const QUrl &url)
{
    if (!m_engineView)
        return;
    QPointer<QRXWebView> self = this;
    m_engineView->page()->runJavaScript(QString::fromLatin1(kTakeFormPostScript), QWebEngineScript::MainWorld,
                                        [self, url](const QVariant &result) {
        if (!self || !self->m_engineView)
            return;
        const QVariantMap post = result.toMap();
        const bool isPost = post.value(QStringLiteral("method")).toString() == QLatin1String("post");
        const std::optional<QByteArray> body = isPost ? std::optional(post.value(QStringLiteral("body")).toString().toUtf8())
                                                      : std::nullopt;
        if (!self->followNavigation(url, body))
            return;
        if (!body) {
            self->m_engineView->load(url);
            return;
        }
        QWebEngineHttpRequest request(url, QWebEngineHttpRequest::Post);
        request.setHeader(QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/x-www-form-urlencoded"));
        request.setPostData(*body);
        self->m_engineView->load(request);
    });
}

void QRXWebView::followLinkInPage(const QUrl &url)
{
    if (m_engineView)
        m_engineView->load(url);
}

void QRXWebView::present(Content content, const QString &text)
{
    m_errorMessage = content == Content::ErrorMessage ? text : QString();
    m_pending = Pending{content, text};
    if (isVisible())
        showPending();
}

void QRXWebView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_navigationBar->setButtonsTextColor(navigationBarButtonsTextColor());
    showPending();
}

namespace {
std::atomic<bool> webEnginesEnabled{true};
}

void QRXWebView::setWebEnginesEnabled(bool enabled)
{
    webEnginesEnabled.store(enabled);
}

void QRXWebView::showPending()
{
    if (!m_pending || !webEnginesEnabled.load())
        return;
    const Pending pending = *m_pending;
    m_pending.reset();
    makeEngineView();
    m_engineView->setZoomFactor(zoomFactorForTimes(m_zoomTimes));
    switch (pending.content) {
    case Content::Address:
        m_engineView->load(QUrl(pending.text));
        break;
    case Content::Html:
        m_engineView->setHtml(pending.text, QUrl(kBlankAddress));
        break;
    case Content::ErrorMessage:
        m_engineView->setHtml(errorPageHtml(pending.text), QUrl(kBlankAddress));
        break;
    case Content::Empty:
        m_engineView->load(QUrl(kBlankAddress));
        break;
    }
}

void QRXWebView::makeEngineView()
{
    if (m_engineView)
        return;
    m_engineView = new QWebEngineView(this);
    connect(m_engineView, &QWebEngineView::loadFinished, this, &QRXWebView::pageLoadFinished);
    auto *page = new QRXWebPage(QWebEngineProfile::defaultProfile(), this);
    QWebEngineScript formCapture;
    formCapture.setName(QStringLiteral("marrowgate-form-capture"));
    formCapture.setSourceCode(QString::fromLatin1(kFormCaptureScript));
    formCapture.setInjectionPoint(QWebEngineScript::DocumentCreation);
    // In the page's own world, so that a script's form.submit() is noted too.
    formCapture.setWorldId(QWebEngineScript::MainWorld);
    formCapture.setRunsOnSubFrames(false);
    page->scripts().insert(formCapture);
    m_engineView->setPage(page);
    if (!m_drawsBackground) {
        m_engineView->setAttribute(Qt::WA_TranslucentBackground);
        page->setBackgroundColor(Qt::transparent);
    }
    connect(page, &QWebEnginePage::loadingChanged, this, &QRXWebView::loadingChanged);
    connect(page, &QWebEnginePage::urlChanged, this, &QRXWebView::updateNavigationButtons);
    // The layout hands back the placeholder's item, which is ours to delete.
    delete m_layout->replaceWidget(m_placeholder, m_engineView);
    delete m_placeholder;
    m_placeholder = nullptr;
}

void QRXWebView::loadingChanged(const QWebEngineLoadingInfo &info)
{
    updateNavigationButtons();
    if (info.status() != QWebEngineLoadingInfo::LoadFailedStatus || !isWebAddress(info.url()))
        return;
    switch (info.errorDomain()) {
    case QWebEngineLoadingInfo::ConnectionErrorDomain:
    case QWebEngineLoadingInfo::CertificateErrorDomain:
    case QWebEngineLoadingInfo::HttpErrorDomain:
    case QWebEngineLoadingInfo::FtpErrorDomain:
    case QWebEngineLoadingInfo::DnsErrorDomain:
        break;
    default:
        // Refused and stopped navigations leave the page as it is.
        return;
    }
    const QString message = MGLocalized("The page \"%1\" couldn't be loaded.\n\n%2")
                                .arg(info.url().toDisplayString(), info.errorString());
    // Not while the engine is still telling of the failed load.
    QTimer::singleShot(0, this, [this, message] { showErrorMessage(message); });
}

void QRXWebView::updateNavigationButtons()
{
    if (!m_engineView)
        return;
    m_navigationBar->setCanGoBack(m_engineView->history()->canGoBack());
    m_navigationBar->setCanGoForward(m_engineView->history()->canGoForward());
}

QString QRXWebView::errorPageHtml(const QString &message)
{
    QString text = message.toHtmlEscaped();
    text.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1</title></head>"
                          "<body style=\"font-family: sans-serif; color: #555; text-align: center; margin-top: 15%;\">"
                          "<p id=\"error-message\">%2</p></body></html>")
        .arg(MGLocalized("Error"), text);
}
