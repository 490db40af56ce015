#include "editing/NSFunctionalTextView.h"

#include "tests/support/AlertRecorder.h"
#include "tests/support/TestStrings.h"

#include <QTextBlock>
#include <QTextCursor>

#include <gtest/gtest.h>

namespace {

// Selects characters [from, to) of the view's text.
void select(NSFunctionalTextView &view, int from, int to)
{
    QTextCursor cursor = view.textCursor();
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    view.setTextCursor(cursor);
}

// The format of the character at the index.
QTextCharFormat formatAt(const NSFunctionalTextView &view, int index)
{
    QTextCursor cursor(view.document());
    cursor.setPosition(index + 1);
    return cursor.charFormat();
}

QRXAlertAnswer typed(const QString &text)
{
    return QRXAlertAnswer(ModalResponseFirstButton, text);
}

TEST(FunctionalTextView, StylesToggleOverTheSelectionAndKeepItSelected)
{
    struct Case
    {
        const char *name;
        void (NSFunctionalTextView::*action)();
        std::function<bool(const QTextCharFormat &)> has;
    };
    const Case cases[] = {
        {"bold", &NSFunctionalTextView::descriptionBold, [](const QTextCharFormat &f) { return f.fontWeight() >= QFont::Bold; }},
        {"italic", &NSFunctionalTextView::descriptionItalic, [](const QTextCharFormat &f) { return f.fontItalic(); }},
        {"underline", &NSFunctionalTextView::descriptionUnderline, [](const QTextCharFormat &f) { return f.fontUnderline(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        NSFunctionalTextView view;
        view.setPlainText(qs("plain words here"));
        select(view, 6, 11);
        (view.*c.action)();
        EXPECT_TRUE(c.has(formatAt(view, 6)));
        EXPECT_TRUE(c.has(formatAt(view, 10)));
        EXPECT_FALSE(c.has(formatAt(view, 5)));
        EXPECT_FALSE(c.has(formatAt(view, 11)));
        EXPECT_EQ(view.textCursor().selectionStart(), 6);
        EXPECT_EQ(view.textCursor().selectionEnd(), 11);
        (view.*c.action)();
        EXPECT_FALSE(c.has(formatAt(view, 6)));
        EXPECT_FALSE(c.has(formatAt(view, 10)));
        EXPECT_EQ(view.textCursor().selectedText(), qs("words"));
        EXPECT_EQ(view.toPlainText(), qs("plain words here"));
    }
}

TEST(FunctionalTextView, TheFirstCharacterDecidesTheUnderline)
{
    NSFunctionalTextView view;
    view.setPlainText(qs("abcdef"));
    select(view, 0, 2);
    view.descriptionUnderline();
    // "ab" underlined, "cd" not: the whole selection loses the underline.
    select(view, 0, 4);
    view.descriptionUnderline();
    for (int i = 0; i < 6; ++i)
        EXPECT_FALSE(formatAt(view, i).fontUnderline()) << i;
    // An empty selection changes nothing.
    select(view, 3, 3);
    view.descriptionUnderline();
    EXPECT_FALSE(formatAt(view, 3).fontUnderline());
}

TEST(FunctionalTextView, Links)
{
    AlertRecorder alerts;
    NSFunctionalTextView view;
    view.setPlainText(qs("see https://example.org/page and the manual"));

    // No selection: a warning and nothing else.
    select(view, 2, 2);
    view.descriptionHyperlink();
    ASSERT_EQ(alerts.requests.size(), 1);
    EXPECT_EQ(alerts.requests[0].alertType, 1);
    EXPECT_EQ(alerts.requests[0].message, qs("You need to select the text that should become an hyperlink first!"));

    // A selected address links to itself without a question.
    alerts.clear();
    select(view, 4, 28);
    view.descriptionHyperlink();
    EXPECT_TRUE(alerts.requests.isEmpty());
    EXPECT_EQ(formatAt(view, 4).anchorHref(), qs("https://example.org/page"));
    EXPECT_EQ(view.textCursor().selectedText(), qs("https://example.org/page"));

    // Other text asks for the address.
    const int manual = view.toPlainText().indexOf(qs("manual"));
    select(view, manual, manual + 6);
    alerts.answerWith([](const QRXAlertRequest &) { return typed(qs("https://example.org/manual")); });
    view.descriptionHyperlink();
    ASSERT_EQ(alerts.requests.size(), 1);
    EXPECT_EQ(alerts.requests[0].title, qs("Add Hyperlink"));
    EXPECT_EQ(alerts.requests[0].message, qs("Which URL should be added to \"manual\"?"));
    EXPECT_TRUE(alerts.requests[0].defaultValue.isEmpty());
    EXPECT_EQ(formatAt(view, manual).anchorHref(), qs("https://example.org/manual"));
    EXPECT_EQ(view.textCursor().selectionStart(), manual);
    EXPECT_EQ(view.textCursor().selectionEnd(), manual + 6);

    // A cancelled question or an address that isn't one changes nothing.
    const int the = view.toPlainText().indexOf(qs("the"));
    for (const auto &answer : {QRXAlertAnswer(ModalResponseSecondButton, {}, true), typed(qs("not an address")), typed(qs("javascript:alert(1)"))}) {
        alerts.clear();
        alerts.answerWith([answer](const QRXAlertRequest &request) {
            return request.kind == QRXAlertRequest::Input ? answer : QRXAlertAnswer{};
        });
        select(view, the, the + 3);
        view.descriptionHyperlink();
        ASSERT_EQ(alerts.requests.size(), 2);
        EXPECT_EQ(alerts.requests[1].alertType, 2);
        EXPECT_EQ(alerts.requests[1].message, qs("Invalid URL provided!"));
        EXPECT_FALSE(formatAt(view, the).isAnchor());
    }
}

TEST(FunctionalTextView, KeySymbols)
{
    NSFunctionalTextView view;
    view.insertControlCharacter();
    view.insertOptionCharacter();
    view.insertCommandCharacter();
    EXPECT_EQ(view.toPlainText(), qs("\u2303\u2325\u2318"));
    // With a selection the symbol replaces it.
    view.setPlainText(qs("press cmd now"));
    select(view, 6, 9);
    view.insertCommandCharacter();
    EXPECT_EQ(view.toPlainText(), qs("press \u2318 now"));
}

}
