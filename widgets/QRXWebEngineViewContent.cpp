#include "widgets/QRXWebEngineViewContent.h"

#include "widgets/QRXWebPage.h"

#include <QColor>
#include <QPointer>
#include <QWebEngineHistory>
#include <QWebEngineHttpRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

namespace {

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

QRXWebEngineViewContent::QRXWebEngineViewContent(QWidget *parent, Client *client, bool drawsBackground)
    : QObject(parent)
    , m_client(client)
    , m_engineView(new QWebEngineView(parent))
{
    connect(m_engineView, &QWebEngineView::loadFinished, this, [this](bool ok) { m_client->loadFinished(ok); });
    auto *page = new QRXWebPage(QWebEngineProfile::defaultProfile(), client, parent);
    QWebEngineScript formCapture;
    formCapture.setName(QStringLiteral("marrowgate-form-capture"));
    formCapture.setSourceCode(QString::fromLatin1(kFormCaptureScript));
    formCapture.setInjectionPoint(QWebEngineScript::DocumentCreation);
    // In the page's own world, so that a script's form.submit() is noted too.
    formCapture.setWorldId(QWebEngineScript::MainWorld);
    formCapture.setRunsOnSubFrames(false);
    page->scripts().insert(formCapture);
    m_engineView->setPage(page);
    if (!drawsBackground)
        setDrawsBackground(false);
    connect(page, &QWebEnginePage::loadingChanged, this, &QRXWebEngineViewContent::loadingChanged);
    connect(page, &QWebEnginePage::urlChanged, this, [this] { m_client->historyChanged(); });
}

QRXWebEngineViewContent::~QRXWebEngineViewContent()
{
    // The page goes before the view it is shown in, as the engine requires.
    delete m_engineView->page();
    delete m_engineView;
}

QWidget *QRXWebEngineViewContent::widget()
{
    return m_engineView;
}

void QRXWebEngineViewContent::back()
{
    m_engineView->back();
}

void QRXWebEngineViewContent::forward()
{
    m_engineView->forward();
}

void QRXWebEngineViewContent::reload()
{
    m_engineView->reload();
}

bool QRXWebEngineViewContent::canGoBack()
{
    return m_engineView->history()->canGoBack();
}

bool QRXWebEngineViewContent::canGoForward()
{
    return m_engineView->history()->canGoForward();
}

void QRXWebEngineViewContent::setZoomFactor(double factor)
{
    m_engineView->setZoomFactor(factor);
}

void QRXWebEngineViewContent::setDrawsBackground(bool drawsBackground)
{
    m_engineView->setAttribute(Qt::WA_TranslucentBackground, !drawsBackground);
    m_engineView->page()->setBackgroundColor(drawsBackground ? QColor(Qt::white) : QColor(Qt::transparent));
}

void QRXWebEngineViewContent::load(const QUrl &url)
{
    m_engineView->load(url);
}

void QRXWebEngineViewContent::post(const QUrl &url, const QByteArray &body)
{
    QWebEngineHttpRequest request(url, QWebEngineHttpRequest::Post);
    request.setHeader(QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/x-www-form-urlencoded"));
    request.setPostData(body);
    m_engineView->load(request);
}

void QRXWebEngineViewContent::setHtml(const QString &html, const QUrl &baseUrl)
{
    m_engineView->setHtml(html, baseUrl);
}

void QRXWebEngineViewContent::takeFormPost(const std::function<void(const QVariantMap &post)> &handler)
{
    QPointer<QRXWebEngineViewContent> self = this;
    m_engineView->page()->runJavaScript(QString::fromLatin1(kTakeFormPostScript), QWebEngineScript::MainWorld,
                                        [self, handler](const QVariant &result) {
        if (self)
            handler(result.toMap());
    });
}

void QRXWebEngineViewContent::loadingChanged(const QWebEngineLoadingInfo &info)
{
    m_client->historyChanged();
    if (info.status() != QWebEngineLoadingInfo::LoadFailedStatus)
        return;
    switch (info.errorDomain()) {
    case QWebEngineLoadingInfo::ConnectionErrorDomain:
    case QWebEngineLoadingInfo::CertificateErrorDomain:
    case QWebEngineLoadingInfo::HttpErrorDomain:
    case QWebEngineLoadingInfo::FtpErrorDomain:
    case QWebEngineLoadingInfo::DnsErrorDomain:
        m_client->loadFailed(info.url(), info.errorString());
        break;
    default:
        // Refused and stopped navigations leave the page as it is.
        break;
    }
}

extern "C" Q_DECL_EXPORT QRXWebEngineContent *marrowgateMakeWebEngineContent(QWidget *parent,
                                                                             QRXWebEngineContent::Client *client,
                                                                             bool drawsBackground)
{
    return new QRXWebEngineViewContent(parent, client, drawsBackground);
}
