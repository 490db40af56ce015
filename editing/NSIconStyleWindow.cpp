#include "editing/NSIconStyleWindow.h"

#include "platform/Localization.h"
#include "platform/NSImageOthers.h"

#include <QButtonGroup>
#include <QColorDialog>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

constexpr double kKerning = 1.4;
constexpr double kObliqueness = 0.2;
// The side of the square the source picture is fitted into: the frame's opening.
constexpr int kSourceSide = 463;
// 72 dots per inch, so that a point of the canvas is one pixel of the image.
constexpr int kDotsPerMeter = 2835;

// A rectangle of the Mac's lower-left canvas in the image's coordinates.
QRectF flipped(const QRectF &rect)
{
    return QRectF(rect.x(), NSIconStyleWindow::canvasSide - rect.y() - rect.height(), rect.width(), rect.height());
}

QImage newCanvas()
{
    QImage canvas(NSIconStyleWindow::canvasSide, NSIconStyleWindow::canvasSide, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    canvas.setDotsPerMeterX(kDotsPerMeter);
    canvas.setDotsPerMeterY(kDotsPerMeter);
    return canvas;
}

QFont captionBaseFont(double size)
{
    QFont font(QStringLiteral("Lucida Grande"));
    font.setBold(true);
    font.setPointSizeF(size);
    font.setLetterSpacing(QFont::AbsoluteSpacing, kKerning);
    return font;
}

}

const QRectF NSIconStyleWindow::horizontalDrawRect(24, 33, 463, 453);
const QRectF NSIconStyleWindow::verticalDrawRect(29, 28, 453, 463);
const QRectF NSIconStyleWindow::fullDrawRect(0, 0, 512, 512);
const QRectF NSIconStyleWindow::captionRect(40, 26, 432, 70);

NSIconStyleWindow::NSIconStyleWindow(QWidget *parent)
    : QDialog(parent)
    , m_iconBackgroundColor(QColor(40, 40, 40))
{
    setWindowTitle(MGLocalized("Add Frame"));
    setModal(true);

    m_workingIconView = new QLabel(this);
    m_workingIconView->setFixedSize(256, 256);
    m_workingIconView->setAlignment(Qt::AlignCenter);
    m_workingIconView->setFrameShape(QFrame::StyledPanel);

    m_cropImageRadio = new QButtonGroup(this);
    auto *inside = new QRadioButton(MGLocalized("Inside the border"), this);
    auto *cropping = new QRadioButton(MGLocalized("Cropping the icon"), this);
    m_cropImageRadio->addButton(inside, InsideBorderRow);
    m_cropImageRadio->addButton(cropping, CroppingIconRow);
    inside->setChecked(true);

    m_imageStyleRadio = new QButtonGroup(this);
    auto *frame = new QRadioButton(MGLocalized("Frame"), this);
    auto *circle = new QRadioButton(MGLocalized("Circle"), this);
    m_imageStyleRadio->addButton(frame, FrameStyleRow);
    m_imageStyleRadio->addButton(circle, CircleStyleRow);
    frame->setChecked(true);

    m_colorSelector = new QPushButton(MGLocalized("Background Color..."), this);
    m_captionField = new QLineEdit(this);
    m_captionField->setPlaceholderText(MGLocalized("Caption"));

    auto *finish = new QPushButton(MGLocalized("Finish"), this);
    auto *cancel = new QPushButton(MGLocalized("Cancel"), this);
    finish->setDefault(true);

    auto *choices = new QGridLayout;
    choices->addWidget(inside, 0, 0);
    choices->addWidget(cropping, 1, 0);
    choices->addWidget(frame, 0, 1);
    choices->addWidget(circle, 1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(finish);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_workingIconView, 0, Qt::AlignHCenter);
    layout->addLayout(choices);
    layout->addWidget(m_colorSelector);
    layout->addWidget(m_captionField);
    layout->addLayout(buttons);

    connect(m_cropImageRadio, &QButtonGroup::idClicked, this, [this] { redrawIcon(); });
    connect(m_imageStyleRadio, &QButtonGroup::idClicked, this, [this] { redrawIcon(); });
    connect(m_captionField, &QLineEdit::textEdited, this, [this](const QString &text) { setIconText(text); });
    connect(m_colorSelector, &QPushButton::clicked, this, [this] {
        const QColor chosen = QColorDialog::getColor(m_iconBackgroundColor, this, MGLocalized("Background Color"),
                                                     QColorDialog::ShowAlphaChannel);
        if (chosen.isValid())
            setIconBackgroundColor(chosen);
    });
    connect(finish, &QPushButton::clicked, this, &NSIconStyleWindow::finishIcon);
    connect(cancel, &QPushButton::clicked, this, &NSIconStyleWindow::cancelIcon);
}

void NSIconStyleWindow::setImageIcon(const QImage &image)
{
    const int side = std::max(1, static_cast<int>(kSourceSide / NSImageOthers::mainScreenScale()));
    QImage source(side, side, QImage::Format_ARGB32_Premultiplied);
    source.fill(Qt::transparent);
    if (!image.isNull()) {
        QPainter painter(&source);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(0, 0, side, side), image, QRectF(image.rect()));
    }
    m_icon = source.scaled(canvasSide, canvasSide, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    showImage(m_icon);
    redrawIcon();
}

void NSIconStyleWindow::redrawIcon()
{
    switch (cropRow()) {
    case InsideBorderRow:
        m_image = insideBorderSelected();
        break;
    case CroppingIconRow:
        m_image = croppingIconSelected();
        break;
    default:
        return;
    }
    showImage(m_image);
}

QImage NSIconStyleWindow::insideBorderSelected() const
{
    return drawStyledIcon(false);
}

QImage NSIconStyleWindow::croppingIconSelected() const
{
    return drawStyledIcon(true);
}

QImage NSIconStyleWindow::drawStyledIcon(bool cutting) const
{
    QImage canvas = newCanvas();
    {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setRenderHint(QPainter::Antialiasing);
        if (styleRow() == CircleStyleRow) {
            const QImage circular = NSImageOthers::circularImageWithSize(m_icon, QSize(canvasSide, canvasSide),
                                                                         m_iconBackgroundColor, cutting);
            painter.drawImage(flipped(fullDrawRect), circular);
            painter.drawImage(flipped(fullDrawRect), circleImage());
        } else {
            painter.fillRect(flipped(verticalDrawRect), m_iconBackgroundColor);
            painter.fillRect(flipped(horizontalDrawRect), m_iconBackgroundColor);
            // Inside the border the whole icon is shrunk into the opening;
            // cropping, it keeps its size and the frame hides its edge.
            const QRectF verticalSource = cutting ? verticalDrawRect : QRectF(5, 0, 502, 512);
            const QRectF horizontalSource = cutting ? horizontalDrawRect : QRectF(0, 5, 512, 502);
            painter.drawImage(flipped(verticalDrawRect), m_icon, flipped(verticalSource));
            painter.drawImage(flipped(horizontalDrawRect), m_icon, flipped(horizontalSource));
            painter.drawImage(flipped(fullDrawRect), frameImage());
        }
    }
    drawIconText(canvas);
    return canvas;
}

double NSIconStyleWindow::captionWidthOfText(const QString &text, const QFont &font)
{
    const QImage device = newCanvas();
    return QFontMetricsF(font, &device).horizontalAdvance(text);
}

QFont NSIconStyleWindow::captionFontForText(const QString &text)
{
    const double width = captionWidthOfText(text, captionBaseFont(captionFontSize));
    if (width <= captionWidth)
        return captionBaseFont(captionFontSize);
    return captionBaseFont(captionFontSize * captionWidth / (width * 1.1));
}

void NSIconStyleWindow::drawIconText(QImage &canvas) const
{
    if (m_iconText.isEmpty())
        return;
    const QFont font = captionFontForText(m_iconText);
    const QRectF box = flipped(captionRect);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font);
    // The slant leans the glyphs right around the box's baseline.
    const double baseline = box.center().y();
    QTransform slant;
    slant.translate(0, baseline);
    slant.shear(-kObliqueness, 0);
    slant.translate(0, -baseline);
    painter.setTransform(slant);
    painter.setPen(QColor(0, 0, 0, 150));
    painter.drawText(box.translated(1, 1), Qt::AlignCenter | Qt::TextSingleLine, m_iconText);
    painter.setPen(QColor::fromRgbF(1, 1, 1, 0.8f));
    painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, m_iconText);
}

QImage NSIconStyleWindow::frameImage()
{
    QImage frame = newCanvas();
    QPainter painter(&frame);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient metal(0, 0, 0, canvasSide);
    metal.setColorAt(0, QColor(235, 235, 235));
    metal.setColorAt(1, QColor(150, 150, 150));
    QPainterPath outer;
    outer.addRoundedRect(QRectF(8, 4, 496, 504), 64, 64);
    QPainterPath opening;
    opening.addRoundedRect(flipped(QRectF(24, 28, 463, 463)), 44, 44);
    painter.fillPath(outer.subtracted(opening), metal);
    painter.setPen(QPen(QColor(90, 90, 90), 2));
    painter.drawPath(opening);
    return frame;
}

QImage NSIconStyleWindow::circleImage()
{
    QImage circle = newCanvas();
    QPainter painter(&circle);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(245, 245, 245), 14));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(flipped(QRectF(36, 35, 440, 440)));
    return circle;
}

void NSIconStyleWindow::setCropRow(int row)
{
    if (QAbstractButton *button = m_cropImageRadio->button(row)) {
        button->setChecked(true);
        return;
    }
    // No row: an exclusive group only lets its buttons go all off while it isn't.
    m_cropImageRadio->setExclusive(false);
    for (QAbstractButton *button : m_cropImageRadio->buttons())
        button->setChecked(false);
    m_cropImageRadio->setExclusive(true);
}

int NSIconStyleWindow::cropRow() const
{
    return m_cropImageRadio->checkedId();
}

void NSIconStyleWindow::setStyleRow(int row)
{
    if (QAbstractButton *button = m_imageStyleRadio->button(row))
        button->setChecked(true);
}

int NSIconStyleWindow::styleRow() const
{
    return m_imageStyleRadio->checkedId();
}

void NSIconStyleWindow::setIconText(const QString &text)
{
    m_iconText = text;
    if (m_captionField->text() != text)
        m_captionField->setText(text);
    redrawIcon();
}

void NSIconStyleWindow::setIconBackgroundColor(const QColor &color)
{
    m_iconBackgroundColor = color;
    redrawIcon();
}

void NSIconStyleWindow::showImage(const QImage &image)
{
    m_workingIconView->setPixmap(QPixmap::fromImage(image).scaled(m_workingIconView->size(), Qt::KeepAspectRatio,
                                                                  Qt::SmoothTransformation));
}

void NSIconStyleWindow::finishIcon()
{
    accept();
}

void NSIconStyleWindow::cancelIcon()
{
    reject();
}
