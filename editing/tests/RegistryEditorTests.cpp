// The registry overrides editor: which texts are accepted, the colours of
// their lines, the stored sections and the Add button.
#include "editing/NSWSIRegistryEditor.h"

#include "tests/support/AlertRecorder.h"
#include "tests/support/TestStrings.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QTextBlock>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

TEST(RegistryEditor, TextsAreAcceptedAsAWhole)
{
    struct Case
    {
        const char *name;
        const char *text;
        bool valid;
    } cases[] = {
        {"empty", "", true},
        {"blanks only", "  \n \n", true},
        {"one section", "[Software\\\\Wine]\n\"Version\"=\"winxp\"", true},
        {"header with time stamp and time line", "[Software\\\\Wine] 1700000000 5\n#time=1d9a2b\n@=dword:0000000a", true},
        {"dword with upper case", "[A]\n\"x\"=dword:0000000A", false},
        {"dword too short", "[A]\n\"x\"=dword:000a", false},
        {"str(2) value", "[A]\n\"x\"=str(2):\"%PATH%\"  ", true},
        {"hex continued", "[A]\n\"x\"=hex:00,01,\\\n  02,03", true},
        {"two sections without an empty line", "[A]\n\"x\"=\"1\"\n[B]\n\"y\"=\"2\"", false},
        {"two sections, a blank line between", "[A]\n\"x\"=\"1\"\n   \n[B]\n\"y\"=\"2\"\n\n", true},
        {"empty line between values", "[A]\n\"x\"=\"1\"\n\n\"y\"=\"2\"", false},
        {"time line later", "[A]\n\"x\"=\"1\"\n#time=1", false},
        {"value without header", "\"x\"=\"1\"", false},
        {"text after a section", "[A]\n\"x\"=\"1\"\n\nnonsense", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NSWSIRegistryEditor::registryTextIsValid(qs(c.text)), c.valid);
    }
}

TEST(RegistryEditor, ALongWrongTextIsRefusedQuickly)
{
    const QString hostile[] = {
        qs("[A]\n\"x\"=hex:") + QString(qs("00,\n")).repeated(20000) + qs("zz"),
        QString(qs("[A]\n\"x\"=\"1\"\n \n")).repeated(20000) + qs("!"),
        qs("[A]") + QString(qs("\n \n")).repeated(50000) + qs("x"),
        qs("[A]\n\"x\"=hex:") + QString(qs("0, \\ ")).repeated(40000) + qs("\n\n\n \n g"),
    };
    for (const QString &text : hostile) {
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(NSWSIRegistryEditor::registryTextIsValid(text));
        EXPECT_LT(clock.elapsed(), 1000);
    }
}

QColor colourAt(NSWSIRegistryEditor &editor, int line, int column)
{
    const QTextBlock block = editor.document()->findBlockByNumber(line);
    QTextCursor cursor(block);
    cursor.setPosition(block.position() + column + 1);
    return cursor.charFormat().foreground().color();
}

TEST(RegistryEditor, LinesAreColouredByWhatTheyAre)
{
    NSWSIRegistryEditor editor;
    editor.setRegistryOverrides({qs("[Software\\\\Wine] 123\n#time=1\n\"x\"=dword:0000000A\n\"y\"=\"z\""),
                                 qs("[B]\n\"h\"=hex:00,\\\n  01")});
    EXPECT_EQ(colourAt(editor, 0, 0), QColor(qs("purple")));
    EXPECT_EQ(colourAt(editor, 0, 2), QColor(qs("blue")));
    EXPECT_EQ(colourAt(editor, 0, 17), QColor(qs("cyan")));
    EXPECT_EQ(colourAt(editor, 1, 0), QColor(qs("grey")));
    EXPECT_EQ(colourAt(editor, 2, 0), QColor(qs("red")));
    EXPECT_EQ(colourAt(editor, 3, 0), QColor(qs("green")));
    EXPECT_EQ(colourAt(editor, 3, 4), QColor(qs("orange")));
    EXPECT_EQ(colourAt(editor, 7, 1), QColor(qs("red"))); // a continuation line alone
    EXPECT_FALSE(editor.registryEntriesAreValid());
    EXPECT_FALSE(editor.registries().has_value());
}

TEST(RegistryEditor, TypingIsRecolouredOnTheNextTick)
{
    NSWSIRegistryEditor editor;
    editor.setRegistryOverrides({qs("[A]")});
    EXPECT_FALSE(editor.hasUncolouredChanges());
    editor.moveCursor(QTextCursor::End);
    editor.insertPlainText(qs("\nwrong"));
    EXPECT_TRUE(editor.hasUncolouredChanges());
    EXPECT_TRUE(editor.monitorTimer()->isActive());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !editor.hasUncolouredChanges(); }, 3000));
    EXPECT_EQ(colourAt(editor, 1, 0), QColor(qs("red")));
    editor.stopChronometer();
    EXPECT_FALSE(editor.monitorTimer()->isActive());
}

TEST(RegistryEditor, TheStoredSections)
{
    struct Case
    {
        const char *name;
        const char *text;
        QStringList stored;
    } cases[] = {
        {"empty", "", {}},
        {"time stamp and time line dropped", "[A] 1234\n#time=1\n\"x\"=\"1\"", {qs("[A]\n\"x\"=\"1\"")}},
        // Read as Wine reads a key written twice: the later value wins.
        {"header twice", "[A]\n\"x\"=\"1\"\n\n[A]\n\"x\"=\"2\"", {qs("[A]\n\"x\"=\"2\""), qs("[A]\n\"x\"=\"2\"")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        NSWSIRegistryEditor editor;
        editor.setPlainText(qs(c.text));
        const std::optional<QStringList> stored = editor.registries();
        ASSERT_TRUE(stored.has_value());
        EXPECT_EQ(*stored, c.stored);
    }
}

TEST(RegistryEditor, AddNeedsAHeader)
{
    AlertRecorder alerts;
    NSWSIRegistryEditor editor;
    QComboBox headers;
    headers.setEditable(true);
    editor.setRegistryEntriesHeaders(&headers);
    editor.loadRegistryEntriesHeadersFromPortAtPath(QString());
    editor.setRegistryOverrides({qs("[A]\n\"x\"=\"1\"")});
    editor.addRegistryEntry();
    EXPECT_EQ(alerts.messages(), QStringList({qs("Select a registry from the list before pressing 'Add'.")}));
    headers.setCurrentText(qs("[Software\\\\Missing]"));
    editor.addRegistryEntry();
    EXPECT_EQ(editor.toPlainText(), qs("[A]\n\"x\"=\"1\"\n\n[Software\\\\Missing]\n"));
}

} // namespace
