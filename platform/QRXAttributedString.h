#pragma once

#include <QColor>
#include <QString>

#include <memory>

class QTextDocument;

// Styled text, kept as a rich-text document and handed on as HTML. Each one
// owns its document, so one may be built and restyled on any thread while
// others are used elsewhere.
class QRXAttributedString
{
public:
    // An empty text.
    QRXAttributedString();
    ~QRXAttributedString();
    QRXAttributedString(QRXAttributedString &&) noexcept;
    QRXAttributedString &operator=(QRXAttributedString &&) noexcept;
    QRXAttributedString(const QRXAttributedString &) = delete;
    QRXAttributedString &operator=(const QRXAttributedString &) = delete;

    static QRXAttributedString initWithHTMLString(const QString &html);
    QString htmlString() const;
    // The text as the catalogue serves descriptions: one <p> a paragraph,
    // with <b>, <i>, <u>, <a href> and <br> only. Fonts, sizes, colours and
    // alignment are left to whoever shows it.
    QString simpleHtmlString() const;
    QString string() const;

    // Every run of text takes the font whose traits match its own bold and
    // italic: names in the form "Family" or "Family-Style", where a style
    // holding "Bold" is bold and one holding "Oblique" or "Italic" is italic.
    // A size of 0 or less is the standard text size.
    void setRegularFont(const QString &regularFont, const QString &boldFont, const QString &italicFont,
                        const QString &boldAndItalicFont, double size);
    void setTextJustified();
    void setFontColor(const QColor &color);
    void setBackgroundColor(const QColor &color);

    // The size a font of size 0 gets: the standard size of the interface's text.
    static constexpr double standardFontSize = 13.0;

private:
    std::unique_ptr<QTextDocument> m_document;
};
