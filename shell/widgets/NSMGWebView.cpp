#include "shell/widgets/NSMGWebView.h"

#include <QLabel>
#include <QUrl>
#include <QVBoxLayout>

NSMGWebView::NSMGWebView(QWidget *parent)
    : QWidget(parent)
    , m_placeholder(new QLabel(this))
{
    auto *layout = new QVBoxLayout(this);
    m_placeholder->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_placeholder);
}

bool NSMGWebView::loadURLWithString(const QString &address)
{
    const QUrl url(address);
    if (address.isEmpty() || !url.isValid() || (url.scheme() != QStringLiteral("https") && url.scheme() != QStringLiteral("http")))
        return false;
    // The page the view is asked to show, even while it can't show it.
    m_address = address;
    // This build carries no web engine, so no page can be shown in place.
    return false;
}

void NSMGWebView::loadHTMLString(const QString &html)
{
    m_address.clear();
    m_placeholder->setText(html);
}

void NSMGWebView::showErrorMessage(const QString &message)
{
    m_address.clear();
    m_placeholder->setText(message);
}

void NSMGWebView::loadEmptyPage()
{
    m_address.clear();
    m_placeholder->clear();
}
