#include "platform/QRXAttributedString.h"

#include <QFont>
#include <QList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {

struct FontName
{
    QString family;
    bool bold = false;
    bool italic = false;
};

FontName fontNameFromString(const QString &name)
{
    const qsizetype dash = name.indexOf(QLatin1Char('-'));
    if (dash < 0)
        return {name};
    const QString style = name.mid(dash + 1);
    return {name.left(dash), style.contains(QStringLiteral("Bold")),
            style.contains(QStringLiteral("Oblique")) || style.contains(QStringLiteral("Italic"))};
}

struct Run
{
    int position = 0;
    int length = 0;
    QTextCharFormat format;
};

QList<Run> runsOfDocument(const QTextDocument &document)
{
    QList<Run> runs;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.isValid())
                runs.append({fragment.position(), fragment.length(), fragment.charFormat()});
        }
    }
    return runs;
}

QTextCursor wholeText(QTextDocument &document)
{
    QTextCursor cursor(&document);
    cursor.select(QTextCursor::Document);
    return cursor;
}

} // namespace

QRXAttributedString::QRXAttributedString()
    : m_document(std::make_unique<QTextDocument>())
{
}

QRXAttributedString::~QRXAttributedString() = default;
QRXAttributedString::QRXAttributedString(QRXAttributedString &&) noexcept = default;
QRXAttributedString &QRXAttributedString::operator=(QRXAttributedString &&) noexcept = default;

QRXAttributedString QRXAttributedString::initWithHTMLString(const QString &html)
{
    QRXAttributedString text;
    text.m_document->setHtml(html);
    return text;
}

QString QRXAttributedString::htmlString() const
{
    return m_document->toHtml();
}

QString QRXAttributedString::simpleHtmlString() const
{
    QString html;
    for (QTextBlock block = m_document->begin(); block.isValid(); block = block.next()) {
        QString paragraph;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            const QTextCharFormat format = fragment.charFormat();
            // A line break inside a paragraph is the Unicode line separator in the document.
            QString text = fragment.text().toHtmlEscaped();
            text.replace(QChar::LineSeparator, QStringLiteral("<br>"));
            text.remove(QChar::ObjectReplacementCharacter);
            if (text.isEmpty())
                continue;
            const bool link = format.isAnchor() && !format.anchorHref().isEmpty();
            // A link is underlined by its own look, wherever it is shown.
            if (format.fontUnderline() && !link)
                text = QStringLiteral("<u>") + text + QStringLiteral("</u>");
            if (format.fontItalic())
                text = QStringLiteral("<i>") + text + QStringLiteral("</i>");
            if (format.font().bold())
                text = QStringLiteral("<b>") + text + QStringLiteral("</b>");
            if (link)
                text = QStringLiteral("<a href=\"") + format.anchorHref().toHtmlEscaped() + QStringLiteral("\">") + text
                    + QStringLiteral("</a>");
            paragraph += text;
        }
        // Paragraphs are apart already; an empty one would only show as nothing.
        if (!paragraph.isEmpty())
            html += QStringLiteral("<p>") + paragraph + QStringLiteral("</p>");
    }
    return html;
}

QString QRXAttributedString::string() const
{
    return m_document->toPlainText();
}

void QRXAttributedString::setRegularFont(const QString &regularFont, const QString &boldFont, const QString &italicFont,
                                         const QString &boldAndItalicFont, double size)
{
    const double points = size > 0.0 ? size : standardFontSize;
    const auto formatWithFont = [points](QTextCharFormat format, const QString &name) {
        const FontName font = fontNameFromString(name);
        format.setFontFamilies(QStringList{font.family});
        format.setFontWeight(font.bold ? QFont::Bold : QFont::Normal);
        format.setFontItalic(font.italic);
        format.setFontPointSize(points);
        return format;
    };
    // The runs are read first: restyling one merges or splits the fragments
    // that a walk over the document would still be on.
    const QList<Run> runs = runsOfDocument(*m_document);
    QTextCursor cursor(m_document.get());
    for (const Run &run : runs) {
        const QFont current = run.format.font();
        const bool bold = current.bold();
        const bool italic = current.italic();
        const QString &name = bold ? (italic ? boldAndItalicFont : boldFont) : (italic ? italicFont : regularFont);
        cursor.setPosition(run.position);
        cursor.setPosition(run.position + run.length, QTextCursor::KeepAnchor);
        cursor.setCharFormat(formatWithFont(run.format, name));
    }
    QFont documentFont(fontNameFromString(regularFont).family);
    documentFont.setPointSizeF(points);
    m_document->setDefaultFont(documentFont);
}

void QRXAttributedString::setTextJustified()
{
    QTextBlockFormat format;
    format.setAlignment(Qt::AlignJustify);
    wholeText(*m_document).mergeBlockFormat(format);
}

void QRXAttributedString::setFontColor(const QColor &color)
{
    QTextCharFormat format;
    format.setForeground(color);
    wholeText(*m_document).mergeCharFormat(format);
}

void QRXAttributedString::setBackgroundColor(const QColor &color)
{
    QTextCharFormat format;
    format.setBackground(color);
    wholeText(*m_document).mergeCharFormat(format);
}
