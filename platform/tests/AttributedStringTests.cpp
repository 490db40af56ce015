#include "platform/QRXAttributedString.h"

#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

struct TextRun
{
    QString text;
    QString family;
    bool bold;
    bool italic;
    double points;
};

QList<TextRun> runsOf(const QString &html)
{
    QTextDocument document;
    document.setHtml(html);
    QList<TextRun> runs;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            runs.append({it.fragment().text().trimmed(), format.fontFamilies().toStringList().value(0),
                         format.font().bold(), format.fontItalic(), format.fontPointSize()});
        }
    }
    return runs;
}

} // namespace

TEST(AttributedString, EachRunTakesTheFontOfItsTraitsFromItsName)
{
    QRXAttributedString text = QRXAttributedString::initWithHTMLString(
        QStringLiteral("<p>plain <b>bold</b> <i>italic</i> <b><i>both</i></b></p>"));
    text.setRegularFont(QStringLiteral("Serif"), QStringLiteral("Sans-Bold"), QStringLiteral("Mono-Italic"),
                        QStringLiteral("Fancy-BoldOblique"), 20);
    QMap<QString, TextRun> byText;
    for (const TextRun &run : runsOf(text.htmlString())) {
        EXPECT_DOUBLE_EQ(run.points, 20.0) << run.text.toStdString();
        byText.insert(run.text, run);
    }
    const struct
    {
        const char *text;
        const char *family;
        bool bold;
        bool italic;
    } expected[] = {{"plain", "Serif", false, false}, {"bold", "Sans", true, false},
                    {"italic", "Mono", false, true}, {"both", "Fancy", true, true}};
    for (const auto &e : expected) {
        ASSERT_TRUE(byText.contains(QString::fromUtf8(e.text))) << e.text;
        const TextRun run = byText.value(QString::fromUtf8(e.text));
        EXPECT_EQ(run.family, QString::fromUtf8(e.family)) << e.text;
        EXPECT_EQ(run.bold, e.bold) << e.text;
        EXPECT_EQ(run.italic, e.italic) << e.text;
    }
}

TEST(AttributedString, SizeZeroIsTheStandardSizeAndAnEmptyTextStaysEmpty)
{
    QRXAttributedString text = QRXAttributedString::initWithHTMLString(QStringLiteral("<p>a</p>"));
    text.setRegularFont(QStringLiteral("Helvetica"), QStringLiteral("Helvetica-Bold"), QStringLiteral("Helvetica-Oblique"),
                        QStringLiteral("Helvetica-BoldOblique"), 0);
    const QList<TextRun> runs = runsOf(text.htmlString());
    ASSERT_EQ(runs.size(), 1);
    EXPECT_DOUBLE_EQ(runs.first().points, QRXAttributedString::standardFontSize);

    QRXAttributedString empty;
    empty.setRegularFont(QStringLiteral("Helvetica"), QStringLiteral("Helvetica-Bold"), QStringLiteral("Helvetica-Oblique"),
                         QStringLiteral("Helvetica-BoldOblique"), 0);
    empty.setTextJustified();
    empty.setFontColor(Qt::white);
    EXPECT_TRUE(QRXAttributedString::initWithHTMLString(empty.htmlString()).string().isEmpty());
    EXPECT_TRUE(QRXAttributedString::initWithHTMLString(QString()).string().isEmpty());
}
