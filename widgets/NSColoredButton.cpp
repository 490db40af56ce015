#include "widgets/NSColoredButton.h"

#include "platform/NSNotificationCenter.h"
#include "platform/NotificationNames.h"
#include "widgets/NSColorHex.h"

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>
#include <vector>

namespace {

// One pass of a box blur over the alpha of a black, premultiplied image, along
// rows or along columns.
void boxBlurAlpha(QImage &image, int radius, bool alongRows)
{
    const int width = image.width();
    const int height = image.height();
    const int lines = alongRows ? height : width;
    const int length = alongRows ? width : height;
    std::vector<int> alpha(length);
    for (int line = 0; line < lines; ++line) {
        auto pixel = [&](int i) -> QRgb & {
            const int x = alongRows ? i : line;
            const int y = alongRows ? line : i;
            return reinterpret_cast<QRgb *>(image.scanLine(y))[x];
        };
        for (int i = 0; i < length; ++i)
            alpha[i] = qAlpha(pixel(i));
        const int span = 2 * radius + 1;
        int sum = 0;
        for (int i = -radius; i <= radius; ++i)
            sum += (i >= 0 && i < length) ? alpha[i] : 0;
        for (int i = 0; i < length; ++i) {
            pixel(i) = qRgba(0, 0, 0, sum / span);
            const int leaving = i - radius;
            const int entering = i + radius + 1;
            if (leaving >= 0)
                sum -= alpha[leaving];
            if (entering < length)
                sum += alpha[entering];
        }
    }
}

} // namespace

NSColoredButton::NSColoredButton(QWidget *parent)
    : NSColoredButton(QString(), parent)
{
}

NSColoredButton::NSColoredButton(const QString &title, QWidget *parent)
    : QPushButton(title, parent)
{
    NSNotificationCenter::defaultCenter()->addObserver(UpdateThemeComponents, this,
                                                       [this](const QVariant &) { reloadTextColor(); });
    reloadTextColor();
}

void NSColoredButton::setTitle(const QString &title)
{
    setText(title);
    reloadTextColor();
}

void NSColoredButton::setTextColor(const QColor &textColor)
{
    m_textColor = textColor;
    reloadTextColor();
}

void NSColoredButton::setHasShadow(bool hasShadow)
{
    m_hasShadow = hasShadow;
    reloadTextColor();
}

void NSColoredButton::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    reloadTextColor();
}

NSColoredButton::HighlightMode NSColoredButton::highlightMode() const
{
    if (!icon().isNull())
        return HighlightContents;
    return isFlat() ? HighlightNone : HighlightPushIn;
}

void NSColoredButton::reloadTextColor()
{
    if (m_textColor.isValid())
        m_titleColor = m_textColor;
    else if (const QColor placeholder = NSColorHex::colorWithHexColorString(m_placeholderTextColorHex);
             placeholder.isValid())
        m_titleColor = placeholder;
    else
        m_titleColor = palette().color(QPalette::ButtonText);

    m_titleFont = testAttribute(Qt::WA_SetFont) ? font() : QApplication::font();
    m_titleShadow = m_hasShadow;
    update();
}

void NSColoredButton::changeEvent(QEvent *event)
{
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange)
        reloadTextColor();
}

void NSColoredButton::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const HighlightMode mode = highlightMode();
    const bool pressed = isDown() || isChecked();
    if (mode != HighlightPushIn) {
        option.state &= ~QStyle::State_Sunken;
        option.state |= QStyle::State_Raised;
    }
    if (!isFlat()) {
        option.text.clear();
        option.icon = QIcon();
        painter.drawControl(QStyle::CE_PushButtonBevel, option);
    }

    if (!icon().isNull()) {
        const QIcon::Mode iconMode = isEnabled() ? QIcon::Normal : QIcon::Disabled;
        painter.drawPixmap(rect(), icon().pixmap(size(), devicePixelRatioF(), iconMode));
        if (pressed && mode == HighlightContents)
            painter.fillRect(rect(), QColor(0, 0, 0, 70));
    }

    QRect area = isFlat() ? rect() : style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    if (pressed && mode == HighlightPushIn)
        area.translate(style()->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &option, this),
                       style()->pixelMetric(QStyle::PM_ButtonShiftVertical, &option, this));
    drawTitle(painter, area);
}

void NSColoredButton::drawTitle(QPainter &painter, const QRect &area)
{
    const QString title = text();
    if (title.isEmpty())
        return;
    Qt::Alignment alignment = m_alignment;
    if (!(alignment & Qt::AlignVertical_Mask))
        alignment |= Qt::AlignVCenter;
    if (!(alignment & Qt::AlignHorizontal_Mask))
        alignment |= Qt::AlignHCenter;
    const int flags = int(alignment) | Qt::TextShowMnemonic;

    painter.save();
    if (!isEnabled())
        painter.setOpacity(0.5);
    painter.setFont(m_titleFont);
    if (m_titleShadow) {
        // Black, offset two points right and down, blurred by two points.
        const qreal ratio = devicePixelRatioF();
        QImage shadow((size() * ratio), QImage::Format_ARGB32_Premultiplied);
        shadow.setDevicePixelRatio(ratio);
        shadow.fill(Qt::transparent);
        {
            QPainter shadowPainter(&shadow);
            shadowPainter.setFont(m_titleFont);
            shadowPainter.setPen(Qt::black);
            shadowPainter.drawText(area, flags, title);
        }
        const int radius = std::max(1, qRound(ratio));
        for (int pass = 0; pass < 2; ++pass) {
            boxBlurAlpha(shadow, radius, true);
            boxBlurAlpha(shadow, radius, false);
        }
        painter.drawImage(QPointF(2.0, 2.0), shadow);
    }
    painter.setPen(m_titleColor);
    painter.drawText(area, flags, title);
    painter.restore();
}
