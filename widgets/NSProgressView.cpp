#include "widgets/NSProgressView.h"

#include "platform/NSNotificationCenter.h"
#include "platform/NotificationNames.h"
#include "widgets/ThemeColorKeys.h"
#include "widgets/NSColorHex.h"
#include "widgets/QRXProgressBar.h"

#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <mutex>

namespace {
std::mutex sharedInstanceMutex;
NSProgressView *sharedPanel = nullptr;
} // namespace

NSProgressView::NSProgressView(QWidget *parent)
    : QWidget(parent)
    , m_progressStatus(new QLabel(this))
    , m_progressSubtitle(new QLabel(this))
    , m_progressBar(new QRXProgressBar(this))
{
    QFont statusFont = m_progressStatus->font();
    statusFont.setBold(true);
    m_progressStatus->setFont(statusFont);
    m_progressStatus->setTextFormat(Qt::PlainText);
    m_progressSubtitle->setTextFormat(Qt::PlainText);
    m_progressBar->setFixedHeight(12);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(8);
    layout->addWidget(m_progressStatus);
    layout->addWidget(m_progressSubtitle);
    layout->addWidget(m_progressBar);
    layout->addStretch(1);

    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_dialogPriority.store(0);
    setHeight(ClosedHeight);
    m_progressBar->setMaxValue(BarMaxValue);

    NSNotificationCenter::defaultCenter()->addObserver(UpdateThemeComponents, this,
                                                       [this](const QVariant &) { reloadColors(); });
    reloadColors();
}

NSProgressView::~NSProgressView()
{
    std::lock_guard lock(sharedInstanceMutex);
    // A panel that goes away leaves no dangling shared instance behind.
    if (sharedPanel == this)
        sharedPanel = nullptr;
}

void NSProgressView::setInstanceEqualsToSelf()
{
    std::lock_guard lock(sharedInstanceMutex);
    sharedPanel = this;
}

NSProgressView *NSProgressView::sharedInstance()
{
    std::lock_guard lock(sharedInstanceMutex);
    return sharedPanel;
}

bool NSProgressView::accepts(ProgressPriority priority) const
{
    return priority >= m_dialogPriority.load();
}

void NSProgressView::post(std::function<void()> change)
{
    // Queued even from the main thread, so that every change keeps the order
    // in which it was asked for; dropped if the panel is gone by then.
    QMetaObject::invokeMethod(this, std::move(change), Qt::QueuedConnection);
}

bool NSProgressView::showWithPriority(ProgressPriority priority)
{
    post([this, priority] { applyShow(priority); });
    return true;
}

bool NSProgressView::closeWithPriority(ProgressPriority priority)
{
    post([this, priority] { applyClose(priority); });
    return true;
}

void NSProgressView::applyShow(ProgressPriority priority)
{
    const ProgressPriority old = m_dialogPriority.load();
    if (priority != 0 && (old & priority) != priority)
        m_dialogPriority.store(old | priority);
    if (priority < old)
        return; // a caller with a higher sum owns the texts
    // Applied here rather than posted once more: a text that the caller sets
    // right after showing must not be wiped by the show's own clearing.
    if (accepts(priority))
        applySubtitle(QString());
    if (accepts(priority))
        applyIndeterminate(true);
    setHeight(ShownHeight);
}

void NSProgressView::applyClose(ProgressPriority priority)
{
    const ProgressPriority old = m_dialogPriority.load();
    ProgressPriority now = old;
    if (priority != 0 && (old & priority) != 0)
        now = old & ~priority;
    m_dialogPriority.store(now);
    // Closed when this caller was the only one, and whenever no caller is left.
    if (old == priority || now == 0)
        setHeight(ClosedHeight);
}

bool NSProgressView::setMessage(const QString &message, ProgressPriority priority)
{
    if (!accepts(priority))
        return false;
    post([this, message] { m_progressStatus->setText(message.isNull() ? QString(QLatin1String("")) : message); });
    return true;
}

bool NSProgressView::setSubtitle(const QString &subtitle, ProgressPriority priority)
{
    if (!accepts(priority))
        return false;
    post([this, subtitle] { applySubtitle(subtitle); });
    return true;
}

bool NSProgressView::setCurrentValue(qint64 value, ProgressPriority priority)
{
    if (!accepts(priority))
        return false;
    post([this, value] {
        m_progressBar->setIndeterminate(false);
        // A negative value is no progress, not a bar full to the brim.
        m_progressBar->setValue(value < 0 ? 0 : static_cast<quint64>(value));
    });
    return true;
}

bool NSProgressView::setIndeterminate(bool indeterminate, ProgressPriority priority)
{
    if (!accepts(priority))
        return false;
    post([this, indeterminate] { applyIndeterminate(indeterminate); });
    return true;
}

void NSProgressView::applySubtitle(const QString &subtitle)
{
    m_progressSubtitle->setText(subtitle.isNull() ? QString(QLatin1String("")) : subtitle);
}

void NSProgressView::applyIndeterminate(bool indeterminate)
{
    m_progressBar->setIndeterminate(indeterminate);
}

void NSProgressView::setHeight(int height)
{
    m_height = height;
    setFixedHeight(height);
    setVisible(height > 0);
    layOut();
}

void NSProgressView::setMainBackground(QWidget *mainBackground)
{
    m_mainBackground = mainBackground;
    layOut();
}

void NSProgressView::watchSuperview()
{
    QWidget *superview = parentWidget();
    if (superview == m_watchedSuperview)
        return;
    if (m_watchedSuperview)
        m_watchedSuperview->removeEventFilter(this);
    m_watchedSuperview = superview;
    if (superview)
        superview->installEventFilter(this);
}

void NSProgressView::layOut()
{
    watchSuperview();
    QWidget *superview = parentWidget();
    if (!superview)
        return;
    // In a layout, the fixed height is all it takes; placed by hand, the panel
    // sits at the bottom and the main content fills the rest above it.
    if (superview->layout() && superview->layout()->indexOf(this) >= 0)
        return;
    const int superHeight = superview->height();
    setGeometry(x(), superHeight - m_height, width(), m_height);
    if (m_mainBackground && m_mainBackground->parentWidget() == superview)
        m_mainBackground->setGeometry(0, 0, m_mainBackground->width(), superHeight - m_height);
}

bool NSProgressView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_watchedSuperview && event->type() == QEvent::Resize)
        layOut();
    return QWidget::eventFilter(watched, event);
}

void NSProgressView::setThemePropertiesReader(ThemePropertiesReader reader)
{
    m_themePropertiesReader = std::move(reader);
    reloadColors();
}

void NSProgressView::reloadColors()
{
    const QVariantMap theme = m_themePropertiesReader ? m_themePropertiesReader() : QVariantMap();
    const QColor background = NSColorHex::colorFromValue(theme.value(ThemeColorKeys::backgroundColorKey));
    const QColor fill = NSColorHex::colorFromValue(theme.value(ThemeColorKeys::progressBarColorKey));
    m_backgroundColor = background.isValid() ? background : defaultBackgroundColor();
    m_progressBarColor = fill.isValid() ? fill : defaultProgressBarColor();
    m_progressBar->setBackgroundColor(m_backgroundColor);
    m_progressBar->setFillColor(m_progressBarColor);

    // The texts stay readable on light and dark theme backgrounds alike.
    const bool dark = m_backgroundColor.lightnessF() < 0.5;
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, dark ? QColor(240, 244, 248) : QColor(20, 20, 20));
    m_progressStatus->setPalette(palette);
    palette.setColor(QPalette::WindowText, dark ? QColor(170, 184, 196) : QColor(80, 80, 80));
    m_progressSubtitle->setPalette(palette);

    m_progressBar->update();
    update();
}

void NSProgressView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), m_backgroundColor);
    painter.end();
    QWidget::paintEvent(event);
}
