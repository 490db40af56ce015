#pragma once

#include <QColor>
#include <QDialog>
#include <QFont>
#include <QImage>
#include <QRectF>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;

// The icon styling window: a picture put in a frame or a circle, on a
// background colour, with a caption below, drawn on a 512 x 512 canvas. It
// runs modally over its caller; the caption, the colour and the choices stay
// as the user last left them from one styling to the next.
//
// Rectangles are given as on a Mac's canvas, from its lower-left corner; the
// drawing turns them into the image's top-left coordinates.
class NSIconStyleWindow : public QDialog
{
    Q_OBJECT

public:
    enum CropRow { InsideBorderRow = 0, CroppingIconRow = 1 };
    enum StyleRow { FrameStyleRow = 0, CircleStyleRow = 1 };

    explicit NSIconStyleWindow(QWidget *parent = nullptr);

    static constexpr int canvasSide = 512;
    static constexpr double captionWidth = 432.0;
    static constexpr double captionFontSize = 44.0;
    static const QRectF horizontalDrawRect;
    static const QRectF verticalDrawRect;
    static const QRectF fullDrawRect;
    static const QRectF captionRect;

    // Prepares the source icon from the image (squared into the frame's
    // opening) and draws the result.
    void setImageIcon(const QImage &image);
    // The styled icon; null before the first styling.
    QImage image() const { return m_image; }
    QImage icon() const { return m_icon; }

    // Draws again with the current choices: through insideBorderSelected or
    // croppingIconSelected by the crop row; no row chosen draws nothing.
    void redrawIcon();
    QImage insideBorderSelected() const;
    QImage croppingIconSelected() const;

    void setCropRow(int row);
    int cropRow() const;
    void setStyleRow(int row);
    int styleRow() const;
    void setIconText(const QString &text);
    QString iconText() const { return m_iconText; }
    void setIconBackgroundColor(const QColor &color);
    QColor iconBackgroundColor() const { return m_iconBackgroundColor; }

    // The caption's font: 44 pt, or smaller so that a caption wider than the
    // caption box at 44 pt fits it with room to spare.
    static QFont captionFontForText(const QString &text);
    // The caption's width in points with its attributes, in that font.
    static double captionWidthOfText(const QString &text, const QFont &font);

    // The frame and the circle drawn over the styled picture.
    static QImage frameImage();
    static QImage circleImage();

    void finishIcon();
    void cancelIcon();

private:
    QImage drawStyledIcon(bool cutting) const;
    void drawIconText(QImage &canvas) const;
    void showImage(const QImage &image);

    QLabel *m_workingIconView = nullptr;
    QButtonGroup *m_cropImageRadio = nullptr;
    QButtonGroup *m_imageStyleRadio = nullptr;
    QPushButton *m_colorSelector = nullptr;
    QLineEdit *m_captionField = nullptr;

    QImage m_icon;
    QImage m_image;
    QString m_iconText;
    QColor m_iconBackgroundColor;
};
