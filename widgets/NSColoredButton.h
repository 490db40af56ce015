#pragma once

#include <QColor>
#include <QFont>
#include <QPushButton>
#include <QString>

// A button whose title carries its own colour, font and optional shadow, for
// buttons drawn over the theme's pictures. Its image (the button's icon) is its
// face: drawn over the whole button, under the title.
class NSColoredButton : public QPushButton
{
    Q_OBJECT

public:
    // How the button shows that it is pressed.
    enum HighlightMode {
        HighlightNone = 0,
        HighlightContents = 1, // the image darkens
        HighlightPushIn = 2,   // the bezel sinks
    };

    explicit NSColoredButton(QWidget *parent = nullptr);
    explicit NSColoredButton(const QString &title, QWidget *parent = nullptr);

    QString title() const { return text(); }
    void setTitle(const QString &title);

    // Not set: an invalid colour.
    QColor textColor() const { return m_textColor; }
    void setTextColor(const QColor &textColor);
    // Used while no text colour is set; storing it alone doesn't rebuild.
    QString placeholderTextColorHex() const { return m_placeholderTextColorHex; }
    void setPlaceholderTextColorHex(const QString &hex) { m_placeholderTextColorHex = hex; }
    bool hasShadow() const { return m_hasShadow; }
    void setHasShadow(bool hasShadow);
    Qt::Alignment alignment() const { return m_alignment; }
    void setAlignment(Qt::Alignment alignment);

    // Rebuilds the title's look from the properties above, the button's font
    // (or the system font when none is set) and, without a colour, the
    // palette's text colour. Runs again when the font or palette changes and on
    // "UpdateThemeComponents".
    void reloadTextColor();

    // The title as last built.
    QColor titleColor() const { return m_titleColor; }
    QFont titleFont() const { return m_titleFont; }
    bool titleHasShadow() const { return m_titleShadow; }
    HighlightMode highlightMode() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void drawTitle(QPainter &painter, const QRect &area);

    QColor m_textColor;
    QString m_placeholderTextColorHex;
    bool m_hasShadow = false;
    Qt::Alignment m_alignment = Qt::AlignCenter;

    QColor m_titleColor;
    QFont m_titleFont;
    bool m_titleShadow = false;
};
