#include "widgets/QRXWebView.h"
#include "widgets/WidgetsLog.h"

#include "platform/Localization.h"
#include "platform/QRXWorkspace.h"
#include "widgets/QRXWebViewNavigationBar.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QOpenGLContext>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <atomic>

#include <cmath>

// The engine draws with an OpenGL context that every context of its views
// shares; Qt's own, made here just before the engine loads, not at the start.
QOpenGLContext *qt_gl_global_share_context();
void qt_gl_set_global_share_context(QOpenGLContext *context);

namespace {

const QString kBlankAddress = QStringLiteral("about:blank");

// The engine's library, loaded once, the first time a view shows a page;
// null when it can't be.
QRXMakeWebEngineContent webEngineContentMaker()
{
    static const QRXMakeWebEngineContent maker = [] () -> QRXMakeWebEngineContent {
        if (!qt_gl_global_share_context()) {
            auto *context = new QOpenGLContext(qApp);
            context->create();
            qt_gl_set_global_share_context(context);
        }
        // Beside the program where it is installed, else where it was built.
        QString path = QDir(QCoreApplication::applicationDirPath()).filePath(QFileInfo(QStringLiteral(MG_WEBENGINE_LIBRARY)).fileName());
        if (!QFileInfo::exists(path))
            path = QStringLiteral(MG_WEBENGINE_LIBRARY);
        QLibrary library(path);
        const auto made = reinterpret_cast<QRXMakeWebEngineContent>(library.resolve(kQRXMakeWebEngineContentName));
        if (!made)
            qCWarning(widgetsLog, "The web pages can't be shown: %s", qPrintable(library.errorString()));
        return made;
    }();
    return maker;
}

} // namespace

QRXWebView::QRXWebView(QWidget *parent)
    : QWidget(parent)
    , m_layout(new QVBoxLayout(this))
    , m_placeholder(new QWidget(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->addWidget(m_placeholder, 1);
}

QRXWebViewNavigationBar *QRXWebView::navigationBar()
{
    makeNavigationBar();
    return m_navigationBar;
}

void QRXWebView::makeNavigationBar()
{
    // A window holds web views on pages it may never show: their bars wait
    // until one is.
    if (m_navigationBar)
        return;
    m_navigationBar = new QRXWebViewNavigationBar(this);
    m_layout->insertWidget(0, m_navigationBar);
    m_navigationBar->setHidden(m_hidesNavigationBar);
    connect(m_navigationBar, &QRXWebViewNavigationBar::backClicked, this, [this] {
        if (m_engine)
            m_engine->back();
    });
    connect(m_navigationBar, &QRXWebViewNavigationBar::forwardClicked, this, [this] {
        if (m_engine)
            m_engine->forward();
    });
    connect(m_navigationBar, &QRXWebViewNavigationBar::reloadClicked, this, [this] {
        if (m_engine)
            m_engine->reload();
    });
    updateNavigationButtons();
}

QRXWebView::~QRXWebView()
{
    delete m_engine;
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
    if (m_engine)
        present(Content::Empty, QString());
    else
        m_pending.reset();
    pageReplaced();
}

void QRXWebView::setDrawsBackground(bool drawsBackground)
{
    m_drawsBackground = drawsBackground;
    setAttribute(Qt::WA_TranslucentBackground, !drawsBackground);
    if (m_engine)
        m_engine->setDrawsBackground(drawsBackground);
}

void QRXWebView::setHideNavigationBar(bool hide)
{
    m_hidesNavigationBar = hide;
    if (m_navigationBar)
        m_navigationBar->setHidden(hide);
}

double QRXWebView::zoomFactorForTimes(qint64 zoomTimes)
{
    // The engine takes factors from 0.25 to 5.
    return std::clamp(std::pow(1.2, double(std::clamp<qint64>(zoomTimes, -8, 9))), 0.25, 5.0);
}

void QRXWebView::setZoomTimes(qint64 zoomTimes)
{
    m_zoomTimes = zoomTimes;
    if (m_engine)
        m_engine->setZoomFactor(zoomFactorForTimes(zoomTimes));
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
    if (!m_engine)
        return;
    QPointer<QRXWebView> self = this;
    m_engine->takeFormPost([self, url](const QVariantMap &post) {
        if (!self || !self->m_engine)
            return;
        const bool isPost = post.value(QStringLiteral("method")).toString() == QLatin1String("post");
        const std::optional<QByteArray> body = isPost ? std::optional(post.value(QStringLiteral("body")).toString().toUtf8())
                                                      : std::nullopt;
        if (!self->followNavigation(url, body))
            return;
        if (!body) {
            self->m_engine->load(url);
            return;
        }
        self->m_engine->post(url, *body);
    });
}

void QRXWebView::followLinkInPage(const QUrl &url)
{
    if (m_engine)
        m_engine->load(url);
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
    if (!m_hidesNavigationBar)
        makeNavigationBar();
    if (m_navigationBar)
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
    if (!m_pending || !webEnginesEnabled.load() || !makeEngineView())
        return;
    const Pending pending = *m_pending;
    m_pending.reset();
    m_engine->setZoomFactor(zoomFactorForTimes(m_zoomTimes));
    switch (pending.content) {
    case Content::Address:
        m_engine->load(QUrl(pending.text));
        break;
    case Content::Html:
        m_engine->setHtml(pending.text, QUrl(kBlankAddress));
        break;
    case Content::ErrorMessage:
        m_engine->setHtml(errorPageHtml(pending.text), QUrl(kBlankAddress));
        break;
    case Content::Empty:
        m_engine->load(QUrl(kBlankAddress));
        break;
    }
}

bool QRXWebView::makeEngineView()
{
    if (m_engine)
        return true;
    const QRXMakeWebEngineContent make = webEngineContentMaker();
    if (!make)
        return false;
    m_engine = make(this, this, m_drawsBackground);
    // The layout hands back the placeholder's item, which is ours to delete.
    delete m_layout->replaceWidget(m_placeholder, m_engine->widget());
    delete m_placeholder;
    m_placeholder = nullptr;
    return true;
}

void QRXWebView::loadFailed(const QUrl &url, const QString &errorString)
{
    updateNavigationButtons();
    if (!isWebAddress(url))
        return;
    const QString message = MGLocalized("The page \"%1\" couldn't be loaded.\n\n%2")
                                .arg(url.toDisplayString(), errorString);
    // Not while the engine is still telling of the failed load.
    QTimer::singleShot(0, this, [this, message] { showErrorMessage(message); });
}

void QRXWebView::updateNavigationButtons()
{
    if (!m_engine || !m_navigationBar)
        return;
    m_navigationBar->setCanGoBack(m_engine->canGoBack());
    m_navigationBar->setCanGoForward(m_engine->canGoForward());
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
