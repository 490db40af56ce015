#include "platform/ui/QRXTextFileView.h"

#include <QFile>
#include <QLabel>
#include <QScrollBar>

namespace {

// Very long logs are shown from their end: that is where a run's failure is.
constexpr qint64 kShownBytes = 4 * 1024 * 1024;

} // namespace

QRXTextFileView::QRXTextFileView(QWidget *parent)
    : QPlainTextEdit(parent)
    , m_spinner(new QLabel(QStringLiteral("…"), this))
{
    setReadOnly(true);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    m_spinner->hide();
    connect(&m_timer, &QTimer::timeout, this, &QRXTextFileView::reload);
}

void QRXTextFileView::loadTextFileAtPath(const QString &path, int refreshIntervalMs)
{
    m_path = path;
    setSpinnerVisible(true);
    reload();
    if (refreshIntervalMs > 0)
        m_timer.start(refreshIntervalMs);
}

void QRXTextFileView::stopRefreshing()
{
    m_timer.stop();
    setSpinnerVisible(false);
}

void QRXTextFileView::setSpinnerVisible(bool visible)
{
    m_spinner->setVisible(visible);
}

void QRXTextFileView::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    m_spinner->move(width() - m_spinner->sizeHint().width() - 24, 4);
}

void QRXTextFileView::reload()
{
    QFile file(m_path);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly)) {
        if (file.size() > kShownBytes)
            file.seek(file.size() - kShownBytes);
        bytes = file.readAll();
    }
    const QString text = QString::fromUtf8(bytes);
    if (text == toPlainText())
        return;
    QScrollBar *bar = verticalScrollBar();
    const bool atEnd = bar->value() == bar->maximum();
    const int position = bar->value();
    setPlainText(text);
    bar->setValue(atEnd ? bar->maximum() : position);
}
