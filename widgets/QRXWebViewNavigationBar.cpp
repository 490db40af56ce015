#include "widgets/QRXWebViewNavigationBar.h"

#include "platform/Localization.h"

#include <QHBoxLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QToolButton>

QRXWebViewNavigationBar::QRXWebViewNavigationBar(QWidget *parent)
    : QWidget(parent)
    , m_back(new QToolButton(this))
    , m_forward(new QToolButton(this))
    , m_reload(new QToolButton(this))
{
    m_back->setText(MGLocalized("Back"));
    m_forward->setText(MGLocalized("Forward"));
    m_reload->setText(MGLocalized("Reload"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 2, 6, 3);
    for (QToolButton *button : {m_back, m_forward, m_reload}) {
        button->setAutoRaise(true);
        layout->addWidget(button);
    }
    layout->addStretch(1);
    setCanGoBack(false);
    setCanGoForward(false);
    connect(m_back, &QToolButton::clicked, this, &QRXWebViewNavigationBar::backClicked);
    connect(m_forward, &QToolButton::clicked, this, &QRXWebViewNavigationBar::forwardClicked);
    connect(m_reload, &QToolButton::clicked, this, &QRXWebViewNavigationBar::reloadClicked);
}

void QRXWebViewNavigationBar::setButtonsTextColor(const QColor &color)
{
    const QString sheet = QStringLiteral("QToolButton { color: %1; } QToolButton:disabled { color: %2; }")
                              .arg(color.name(), color.lighter(170).name());
    for (QToolButton *button : {m_back, m_forward, m_reload})
        button->setStyleSheet(sheet);
}

void QRXWebViewNavigationBar::setCanGoBack(bool canGoBack)
{
    m_back->setEnabled(canGoBack);
}

void QRXWebViewNavigationBar::setCanGoForward(bool canGoForward)
{
    m_forward->setEnabled(canGoForward);
}

void QRXWebViewNavigationBar::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.fillRect(QRect(0, height() - 1, width(), 1), QColor(Qt::lightGray));
}
