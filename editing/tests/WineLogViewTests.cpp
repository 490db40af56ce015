// The Wine log view: which lines it shows, how it colours them, how it follows
// a growing file and what it exports.
#include "editing/NSWineLogView.h"
#include "editing/NSWineLogWindow.h"

#include "platform/AtomicFile.h"
#include "platform/QRXFilePanel.h"
#include "platform/SystemPaths.h"

#include "installation/tests/WizardScreenshots.h"
#include "tests/support/AlertRecorder.h"
#include "tests/support/Eventually.h"
#include "tests/support/FileDialogDriver.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestStrings.h"

#include <QDate>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTest>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

QString scratchLog(const char *name)
{
    return TestEnvironment::makeScratchFolder(qs(name)) + qs("/LastRunWine.log");
}

// The format of the character at `offset` of the block that shows `line`.
QTextCharFormat formatInBlock(const QTextDocument &document, const QString &line, int offset)
{
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.text() != line)
            continue;
        QTextCursor cursor(block);
        cursor.setPosition(block.position() + offset + 1);
        return cursor.charFormat();
    }
    ADD_FAILURE() << "no line " << line.toStdString();
    return {};
}

} // namespace

TEST(WineLogView, EachLineIsShownDroppedOrStrippedAsItSays)
{
    using Entry = NSWineLogView::Entry;
    struct Case
    {
        const char *line;
        std::optional<Entry> shown;
    };
    const Case cases[] = {
        {"0024:fixme:d3d:wined3d_guess_card 0x1234", Entry{Entry::Fixme, qs("fixme:d3d:wined3d_guess_card 0x1234")}},
        {"00af:err:module:import_dll Library KERNEL32.DLL", Entry{Entry::Err, qs("err:module:import_dll Library KERNEL32.DLL")}},
        // Upper-case digits are no thread number: the line is shown as it is.
        {"00AF:err:module:x", Entry{Entry::Plain, qs("00AF:err:module:x")}},
        {"0024:", Entry{Entry::Plain, qs("0024:")}},
        {"trace line", Entry{Entry::Plain, qs("trace line")}},
        {"XIO:  fatal IO error", std::nullopt},
        {"      after 42 requests", std::nullopt},
        {"2019 NSSoftLinking - The function", std::nullopt},
        {"Can't find matching timezone information in the registry for bias", std::nullopt},
        {"x /BuildRoot/Library/Caches/com.apple.xbs/Sources/AppleFSCompression/AppleFSCompression y", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case &item : cases) {
        const QList<Entry> entries = NSWineLogView::preparedWineLogEntries({qs(item.line)});
        if (item.shown) {
            ASSERT_EQ(entries.size(), 1) << item.line;
            EXPECT_EQ(entries.first().kind, item.shown->kind) << item.line;
            EXPECT_EQ(entries.first().text, item.shown->text) << item.line;
        } else {
            EXPECT_TRUE(entries.isEmpty()) << item.line;
        }
    }
    // NULs go before anything is tested: the thread number behind one is found.
    const QList<Entry> nul = NSWineLogView::preparedWineLogEntries({QString(QChar(0)) + qs("0024:fixme:x\0")});
    ASSERT_EQ(nul.size(), 1);
    EXPECT_EQ(nul.first(), (Entry{Entry::Fixme, qs("fixme:x")}));
}

TEST(WineLogView, ErrorAndFixmeLinesAreColouredWithTheirNumbersAndLibrariesHighlighted)
{
    const QString log = scratchLog("colours");
    ASSERT_TRUE(AtomicFile::writeData(log, "0024:fixme:d3d:guess 0x1A2b here\n\n00af:err:module:import_dll KERNEL32.DLL "
                                           "not found\nplain trace\nXIO: gone\n"));
    NSWineLogView view;
    view.loadWineLogAtPath(log);
    const QTextDocument &document = *view.document();
    EXPECT_EQ(view.toPlainText(), qs("fixme:d3d:guess 0x1A2b here\nerr:module:import_dll KERNEL32.DLL not found\nplain trace\n"));

    const QString fixme = qs("fixme:d3d:guess 0x1A2b here");
    const QTextCharFormat fixmeText = formatInBlock(document, fixme, 0);
    EXPECT_EQ(fixmeText.foreground().color(), NSWineLogView::fixmeColor());
    EXPECT_EQ(fixmeText.fontFamilies().toStringList().value(0), qs("Helvetica"));
    EXPECT_EQ(fixmeText.fontPointSize(), 12);
    EXPECT_NE(fixmeText.fontWeight(), QFont::Bold);
    const int number = int(fixme.indexOf(qs("0x")));
    for (int i = number; i < number + 6; ++i)
        EXPECT_EQ(formatInBlock(document, fixme, i).foreground().color(), QColor(102, 178, 255)) << i;
    EXPECT_EQ(formatInBlock(document, fixme, number + 6).foreground().color(), NSWineLogView::fixmeColor());

    const QString err = qs("err:module:import_dll KERNEL32.DLL not found");
    EXPECT_EQ(formatInBlock(document, err, 0).foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(formatInBlock(document, err, 0).fontWeight(), QFont::Bold);
    const int dll = int(err.indexOf(qs("KERNEL32")));
    for (int i = dll; i < dll + 12; ++i)
        EXPECT_EQ(formatInBlock(document, err, i).foreground().color(), QColor(255, 178, 102)) << i;
    EXPECT_EQ(formatInBlock(document, err, dll + 12).foreground().color(), NSWineLogView::errColor());

    const QTextCharFormat plain = formatInBlock(document, qs("plain trace"), 0);
    EXPECT_NE(plain.foreground().color(), NSWineLogView::errColor());
    EXPECT_NE(plain.foreground().color(), NSWineLogView::fixmeColor());
    saveWizardScreenshot(view, qs("wine-log-view-colours"));
}

namespace {

// The file read every 50 ms instead of every second: the test waits for
// several reads.
constexpr int kFastRefreshMs = 50;

// Counts the reads of its file.
class ReadCountingLogView : public NSWineLogView
{
public:
    int reads = 0;

protected:
    void reloadTextFileForTimer() override
    {
        ++reads;
        NSWineLogView::reloadTextFileForTimer();
    }
};

}

TEST(WineLogView, TheViewFollowsTheFileAndStartsOverWhenItShrinks)
{
    const QString log = scratchLog("follow");
    ReadCountingLogView view;
    view.resize(500, 120);
    view.loadWineLogAtPath(log, kFastRefreshMs);
    EXPECT_TRUE(view.isRefreshing());
    EXPECT_TRUE(view.toPlainText().isEmpty()) << "a log not yet written shows nothing";

    QByteArray lines;
    for (int i = 0; i < 40; ++i)
        lines += "fixme:line " + QByteArray::number(i) + "\n";
    ASSERT_TRUE(AtomicFile::writeData(log, lines));
    ASSERT_EVENTUALLY(view.toPlainText().contains(qs("fixme:line 39")), 5000);
    ASSERT_EVENTUALLY_EQ(view.verticalScrollBar()->value(), view.verticalScrollBar()->maximum(), 2000);

    // A selection made while the log grows stays where it is.
    QTextCursor selection(view.document());
    selection.setPosition(3);
    selection.setPosition(8, QTextCursor::KeepAnchor);
    view.setTextCursor(selection);
    ASSERT_TRUE(AtomicFile::writeData(log, lines + "err:line 40\n"));
    ASSERT_EVENTUALLY(view.toPlainText().contains(qs("err:line 40")), 5000);
    EXPECT_EQ(view.textCursor().selectionStart(), 3);
    EXPECT_EQ(view.textCursor().selectionEnd(), 8);

    // A new run's shorter log: the place goes back to the start, the view to the end.
    ASSERT_TRUE(AtomicFile::writeData(log, "err:fresh run\n"));
    ASSERT_EVENTUALLY_EQ(view.toPlainText(), qs("err:fresh run\n"), 5000);
    EXPECT_EQ(view.textCursor().selectionStart(), 0);
    EXPECT_EQ(view.textCursor().selectionEnd(), 0);
    EXPECT_EQ(view.verticalScrollBar()->value(), view.verticalScrollBar()->maximum());

    // Gone: an empty view, tried again while followed.
    ASSERT_TRUE(QFile::remove(log));
    ASSERT_EVENTUALLY(view.toPlainText().isEmpty(), 5000);
    ASSERT_TRUE(AtomicFile::writeData(log, "fixme:back\n"));
    ASSERT_EVENTUALLY_EQ(view.toPlainText(), qs("fixme:back\n"), 5000);

    // A view that still follows the file reads it twice after the change: a
    // whole interval has passed, in which a view still refreshing would have read it too.
    ReadCountingLogView follower;
    follower.loadWineLogAtPath(log, kFastRefreshMs);
    view.stopRefreshing();
    EXPECT_FALSE(view.isRefreshing());
    const int readsBefore = view.reads;
    ASSERT_TRUE(AtomicFile::writeData(log, "fixme:after the stop\n"));
    const int followerReads = follower.reads;
    ASSERT_EVENTUALLY(follower.reads >= followerReads + 2, 5000);
    EXPECT_EQ(follower.toPlainText(), qs("fixme:after the stop\n"));
    EXPECT_EQ(view.reads, readsBefore);
    EXPECT_EQ(view.toPlainText(), qs("fixme:back\n")) << "a still view keeps its last text";
}

TEST(WineLogView, TheExportWritesTheFilteredTextWhereTheUserSays)
{
    const QString log = scratchLog("export");
    ASSERT_TRUE(AtomicFile::writeData(log, "0024:fixme:a 0x1\nXIO: noise\n\n00af:err:b\nplain\n"));
    NSWineLogView view;
    view.loadWineLogAtPath(log);
    view.stopRefreshing();

    const QString target = TestEnvironment::makeScratchFolder(qs("exported")) + qs("/wine");
    QList<QRXFilePanelRequest> asked;
    const QRXFilePanel::ScopedResponder scopedPanelResponder([&](const QRXFilePanelRequest &request) {
        asked.append(request);
        return QStringList{target};
    });
    EXPECT_TRUE(view.exportAsLogFile());
    QRXFilePanel::setResponder({});
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].kind, QRXFilePanelRequest::Save);
    EXPECT_EQ(asked[0].title, qs("Export log at..."));
    EXPECT_EQ(asked[0].allowedFileTypes, QStringList{qs("log")});
    EXPECT_EQ(asked[0].directory, SystemPaths::homeFolder());
    QFile exported(target + qs(".log"));
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
    EXPECT_EQ(exported.readAll(), QByteArray("fixme:a 0x1\nerr:b\nplain\n"));

    // A place that can't be written is told, not passed over.
    AlertRecorder alerts;
    QRXFilePanel::setResponder([&](const QRXFilePanelRequest &) { return QStringList{qs("/proc/nowhere/wine.log")}; });
    EXPECT_FALSE(view.exportAsLogFile());
    EXPECT_EQ(alerts.messages(), QStringList{qs("The log couldn't be written to \"/proc/nowhere/wine.log\".")});
}

// The log window's Export offers the port's name and the day as the file's
// name; Save with it writes the log there.
TEST(WineLogWindow, ExportOffersThePortsNameAndTheDate)
{
    const QString logs = TestEnvironment::makeScratchFolder(qs("export-name")) + qs("/Demo Game.app/Contents/Resources/Logs");
    ASSERT_TRUE(QDir().mkpath(logs));
    ASSERT_TRUE(AtomicFile::writeData(logs + qs("/LastRunWine.log"), "0024:err:a failure\n"));
    NSWineLogWindow window;
    window.logView()->loadWineLogAtPath(logs + qs("/LastRunWine.log"));
    window.logView()->stopRefreshing();
    window.show();

    const QString expected = qs("Demo Game %1.log").arg(QDate::currentDate().toString(Qt::ISODate));
    QString offered;
    FileDialogDriver driver([&](FileDialogDriver &user) {
        if (auto *field = user.dialog()->findChild<QLineEdit *>(qs("fileNameEdit")))
            offered = field->text();
        auto *buttons = user.dialog()->findChild<QDialogButtonBox *>(qs("buttonBox"));
        QPushButton *save = buttons ? buttons->button(QDialogButtonBox::Save) : nullptr;
        ASSERT_TRUE(save);
        QTest::mouseClick(save, Qt::LeftButton);
    });
    AlertRecorder alerts;
    window.exportButton()->click();
    EXPECT_TRUE(alerts.requests.isEmpty()) << alerts.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(driver.dialogsWorked(), 1);
    EXPECT_EQ(offered, expected);
    QFile exported(SystemPaths::homeFolder() + QLatin1Char('/') + expected);
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
    EXPECT_EQ(exported.readAll(), QByteArray("err:a failure\n"));
}

TEST(WineLogWindow, TheOfferedNameOfALogOutsideAPort)
{
    const QDate day(2024, 5, 1);
    EXPECT_EQ(NSWineLogView::suggestedExportFileName(qs("/home/u/Ports/Game.app/Contents/Resources/Logs/LastRunWine.log"), day),
              qs("Game 2024-05-01.log"));
    EXPECT_EQ(NSWineLogView::suggestedExportFileName(qs("/home/u/Downloads/install.log"), day), qs("install 2024-05-01.log"));
}
