#include "platform/ui/QRXTextFileView.h"

#include <QFile>
#include <QLabel>
#include <QScrollBar>
#include <QStringDecoder>

namespace {

// Very long logs are shown from their end: that is where a run's failure is.
constexpr qint64 kShownBytes = 4 * 1024 * 1024;

QString decoded(const QByteArray &bytes, int encoding)
{
    if (encoding == QRXTextFileView::ASCIIEncoding)
        return QString::fromLatin1(bytes);
    if (encoding == QRXTextFileView::NoFixedEncoding) {
        // Wine logs are ASCII with the odd byte of a program's own code page.
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString text = utf8.decode(bytes);
        return utf8.hasError() ? QString::fromLatin1(bytes) : text;
    }
    return QString::fromUtf8(bytes);
}

} // namespace

QRXTextFileView::QRXTextFileView(QWidget *parent)
    : QPlainTextEdit(parent)
    , m_spinner(new QLabel(QStringLiteral("…"), this))
{
    setReadOnly(true);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    m_spinner->hide();
    connect(&m_timer, &QTimer::timeout, this, &QRXTextFileView::reloadTextFileForTimer);
}

void QRXTextFileView::showTextFileAtPath(const QString &path, int encoding, double refreshingWithTimeInterval)
{
    m_path = path;
    m_encoding = encoding;
    m_timer.stop();
    reloadTextFileForTimer();
    if (refreshingWithTimeInterval > 0)
        m_timer.start(int(refreshingWithTimeInterval * 1000));
}

void QRXTextFileView::loadTextFileAtPath(const QString &path, int refreshIntervalMs)
{
    setSpinnerVisible(true);
    showTextFileAtPath(path, UTF8Encoding, refreshIntervalMs / 1000.0);
}

void QRXTextFileView::stopRefreshing()
{
    m_timer.stop();
    setSpinnerVisible(false);
}

void QRXTextFileView::stopRefreshingAfterLastRead()
{
    if (isRefreshing())
        reloadTextFileForTimer();
    stopRefreshing();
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

std::optional<QString> QRXTextFileView::textFileContents() const
{
    QFile file(m_path);
    if (m_path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    if (file.size() > kShownBytes)
        file.seek(file.size() - kShownBytes);
    return decoded(file.readAll(), m_encoding);
}

void QRXTextFileView::deselectText()
{
    QTextCursor cursor = textCursor();
    cursor.clearSelection();
    setTextCursor(cursor);
}

void QRXTextFileView::scrollToBottom()
{
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void QRXTextFileView::reloadTextFileForTimer()
{
    const QString text = textFileContents().value_or(QString());
    if (text == toPlainText())
        return;
    QScrollBar *bar = verticalScrollBar();
    const bool atEnd = bar->value() == bar->maximum();
    const int position = bar->value();
    setPlainText(text);
    bar->setValue(atEnd ? bar->maximum() : position);
}
