#include "editing/NSDropIconView.h"
#include "editing/NSIconStyleWindow.h"
#include "platform/AtomicFile.h"
#include "platform/NSImageOthers.h"
#include "platform/QRXFilePanel.h"

#include "installation/tests/WizardScreenshots.h"
#include "tests/support/FixtureHttpServer.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestStrings.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

QImage filled(const QColor &colour, int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

QByteArray pngOf(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Keeps every image the well tells of.
class RecordingDelegate : public NSDropIconViewDelegate
{
public:
    void dropIcon(NSDropIconView *, const QImage &receivedNewIcon) override { received.append(receivedNewIcon); }
    QList<QImage> received;
};

QStringList titlesOf(QMenu *menu)
{
    QStringList titles;
    for (QAction *action : menu->actions())
        titles << action->text();
    return titles;
}

int squareSide()
{
    return std::max(1, static_cast<int>(512 / NSImageOthers::mainScreenScale()));
}

TEST(DropIconView, AFileDroppedOnASquaringWellIsSquared)
{
    const QString folder = TestEnvironment::makeScratchFolder(qs("drops"));
    const QString picture = folder + qs("/wide.png");
    ASSERT_TRUE(filled(Qt::blue, 200, 100).save(picture));
    NSDropIconView view;
    RecordingDelegate delegate;
    view.setDelegate(&delegate);
    view.setSquareImage(true);
    view.concludeDrop(picture);
    ASSERT_EQ(delegate.received.size(), 1);
    const QImage squared = delegate.received.first();
    EXPECT_EQ(squared.size(), QSize(squareSide(), squareSide()));
    EXPECT_EQ(squared.pixelColor(squareSide() / 2, squareSide() / 2), QColor(Qt::blue));
    EXPECT_EQ(squared.pixelColor(squareSide() / 2, 2).alpha(), 0);
    EXPECT_EQ(view.image(), squared);

    // Without squaring the picture stays as it was.
    view.setSquareImage(false);
    view.concludeDrop(picture);
    EXPECT_EQ(delegate.received.last().size(), QSize(200, 100));

    // A file that is no picture empties the well, and the delegate is told.
    const QString text = folder + qs("/notes.png");
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    file.close();
    view.concludeDrop(text);
    EXPECT_TRUE(view.image().isNull());
    EXPECT_TRUE(delegate.received.last().isNull());
}

TEST(DropIconView, WebPicturesArriveWithoutHoldingTheMainThread)
{
    FixtureHttpServer server;
    FixtureHttpServer::Reply picture;
    picture.body = pngOf(filled(Qt::yellow, 40, 40));
    picture.contentType = "image/png";
    FixtureHttpServer::Reply held = picture;
    held.gate = std::make_shared<FixtureHttpServer::Gate>();
    server.setReply("/icons/yellow.png", held);
    server.setReply("/page.html", FixtureHttpServer::Reply::text("<html></html>"));
    FixtureHttpServer::Reply late = picture;
    late.delayMs = 200;
    server.setReply("/icons/late.png", late);
    ASSERT_TRUE(server.start());

    NSDropIconView view;
    RecordingDelegate delegate;
    view.setDelegate(&delegate);
    view.setImage(filled(Qt::red, 10, 10));
    QSignalSpy ended(&view, &NSDropIconView::webIconFetchEnded);
    view.concludeDrop(server.urlFor(qs("/icons/yellow.png")));
    // The slow server doesn't hold the drop: the well answers while the
    // picture is held back and takes it when it comes.
    EXPECT_EQ(held.gate->passed(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return held.gate->held() == 1; }, 10000));
    EXPECT_TRUE(delegate.received.isEmpty());
    held.gate->open();
    ASSERT_TRUE(ended.wait(10000));
    ASSERT_EQ(delegate.received.size(), 1);
    EXPECT_EQ(delegate.received.first().pixelColor(5, 5), QColor(Qt::yellow));

    // A link that names no picture is not fetched; the delegate is told of the unchanged image.
    server.clearRequests();
    view.concludeDrop(server.urlFor(qs("/page.html")));
    EXPECT_TRUE(server.requests().isEmpty());
    ASSERT_EQ(delegate.received.size(), 2);
    EXPECT_EQ(delegate.received.last().pixelColor(5, 5), QColor(Qt::yellow));

    // A failed download empties the well.
    view.concludeDrop(server.urlFor(qs("/icons/missing.png")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return delegate.received.size() == 3; }, 10000));
    EXPECT_TRUE(view.image().isNull());
    EXPECT_TRUE(delegate.received.last().isNull());

    // A fetch the well doesn't live to see is dropped. The same fetch for a
    // well that lives, started after it, ends after it: by then the dropped
    // one has come back to a well that is gone.
    auto *shortLived = new NSDropIconView;
    shortLived->loadIconFromWebLink(server.urlFor(qs("/icons/late.png")));
    delete shortLived;
    ended.clear();
    view.concludeDrop(server.urlFor(qs("/icons/late.png")));
    ASSERT_TRUE(ended.wait(10000));
    ASSERT_EQ(delegate.received.size(), 4);
    EXPECT_EQ(delegate.received.last().pixelColor(5, 5), QColor(Qt::yellow));
    EXPECT_EQ(server.requestsTo("/icons/late.png").size(), 2);
}

TEST(DropIconView, TheMenuOffersWhatIsConnected)
{
    NSIconStyleWindow styles;
    QWidget saveOptions;
    QComboBox formats(&saveOptions);
    struct Case
    {
        bool styling, saving, clearing;
        QStringList titles;
    };
    const Case cases[] = {
        {false, false, false, {qs("Paste")}},
        {true, false, false, {qs("Add Frame"), qs("Paste")}},
        {false, true, false, {qs("Save icon as..."), qs("Paste")}},
        {false, false, true, {qs("Paste"), qs("Clear")}},
        {true, true, true, {qs("Add Frame"), qs("Save icon as..."), qs("Paste"), qs("Clear")}},
    };
    for (const Case &c : cases) {
        NSDropIconView view;
        view.setIconStyleWindow(c.styling ? &styles : nullptr);
        view.setSaveIconView(c.saving ? &saveOptions : nullptr, c.saving ? &formats : nullptr);
        view.setCanClear(c.clearing);
        EXPECT_EQ(titlesOf(view.menu()), c.titles);
    }

    // Clearing tells the delegate of no image.
    NSDropIconView view;
    RecordingDelegate delegate;
    view.setDelegate(&delegate);
    view.setImage(filled(Qt::red, 8, 8));
    view.clearIcon();
    ASSERT_EQ(delegate.received.size(), 1);
    EXPECT_TRUE(delegate.received.first().isNull());
    EXPECT_TRUE(view.image().isNull());
}

// A picture copied elsewhere reaches the well by Ctrl+V in it or by its
// menu's Paste, as a drop would; what holds no picture is refused and the
// icon stays.
TEST(DropIconView, APictureOnTheClipboardIsPastedByKeyOrMenu)
{
    const QString folder = TestEnvironment::makeScratchFolder(qs("pastes"));
    const QString picture = folder + qs("/copied.png");
    ASSERT_TRUE(filled(Qt::magenta, 24, 24).save(picture));
    const QString notes = folder + qs("/notes.png");
    ASSERT_TRUE(AtomicFile::writeData(notes, "not a picture"));

    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *other = new QLineEdit(&window);
    auto *view = new NSDropIconView(&window);
    layout->addWidget(other);
    layout->addWidget(view);
    RecordingDelegate delegate;
    view->setDelegate(&delegate);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    other->setFocus();
    QTest::mouseClick(view, Qt::LeftButton);
    ASSERT_TRUE(view->hasFocus()) << "a click gives the well the keys";
    QClipboard *clipboard = QGuiApplication::clipboard();
    const auto pasteItem = [view]() -> QAction * {
        for (QAction *action : view->menu()->actions()) {
            if (action->text() == qs("Paste"))
                return action;
        }
        return nullptr;
    };

    clipboard->setImage(filled(Qt::green, 30, 20));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(delegate.received.size(), 1);
    EXPECT_EQ(view->image().size(), QSize(30, 20));
    EXPECT_EQ(view->image().pixelColor(10, 10), QColor(Qt::green));

    struct Case
    {
        const char *what;
        std::function<QMimeData *()> clipboard;
        QColor pasted; // invalid: refused, the icon stays
    };
    const Case cases[] = {
        {"a picture", [] { auto *data = new QMimeData; data->setImageData(filled(Qt::blue, 8, 8)); return data; }, QColor(Qt::blue)},
        {"a copied picture file", [&] { auto *data = new QMimeData; data->setUrls({QUrl::fromLocalFile(picture)}); return data; },
         QColor(Qt::magenta)},
        {"plain text", [] { auto *data = new QMimeData; data->setText(qs("hello")); return data; }, QColor()},
        {"a file that is no picture", [&] { auto *data = new QMimeData; data->setUrls({QUrl::fromLocalFile(notes)}); return data; },
         QColor()},
    };
    for (const Case &c : cases) {
        view->setImage(filled(Qt::red, 8, 8));
        delegate.received.clear();
        clipboard->setMimeData(c.clipboard());
        QAction *paste = pasteItem();
        ASSERT_NE(paste, nullptr) << c.what;
        EXPECT_EQ(paste->isEnabled(), c.pasted.isValid()) << c.what;
        paste->trigger();
        const QColor shown = c.pasted.isValid() ? c.pasted : QColor(Qt::red);
        EXPECT_EQ(view->image().pixelColor(4, 4), shown) << c.what;
        EXPECT_EQ(delegate.received.size(), c.pasted.isValid() ? 1 : 0) << c.what;
        // The key does what the item does.
        view->setImage(filled(Qt::red, 8, 8));
        delegate.received.clear();
        QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(view->image().pixelColor(4, 4), shown) << c.what;
    }
    clipboard->clear();
}

TEST(DropIconView, SavesInTheChosenFormat)
{
    const QString folder = TestEnvironment::makeScratchFolder(qs("saved-icons"));
    QWidget saveOptions;
    QComboBox formats(&saveOptions);
    formats.addItems({qs("PNG"), qs("JPEG"), qs("ICNS"), qs("BMP")});
    NSDropIconView view;
    view.setSaveIconView(&saveOptions, &formats);
    view.setImage(filled(Qt::green, 64, 64));

    struct Case
    {
        const char *format;
        const char *chosen;
        const char *written;
    };
    const Case cases[] = {
        {"PNG", "icon", "icon.png"},
        {"JPEG", "photo", "photo.jpg"},
        {"ICNS", "Game.icns", "Game.icns"},
        {"ICNS", "Bare", "Bare"},
        {"BMP", "bitmap", "bitmap.bmp"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.format);
        formats.setCurrentText(qs(c.format));
        QRXFilePanelRequest asked;
        const QRXFilePanel::ScopedResponder scopedPanelResponder([&](const QRXFilePanelRequest &request) {
            asked = request;
            return QStringList{folder + QLatin1Char('/') + qs(c.chosen)};
        });
        view.saveIconAsAction();
        EXPECT_EQ(asked.kind, QRXFilePanelRequest::Save);
        EXPECT_EQ(asked.title, qs("Save Icon As..."));
        EXPECT_EQ(asked.accessoryView, &saveOptions);
        const QImage written(folder + QLatin1Char('/') + qs(c.written));
        ASSERT_FALSE(written.isNull());
        EXPECT_EQ(written.pixelColor(written.width() / 2, written.height() / 2).green(), 255);
    }
    EXPECT_EQ(NSDropIconView::extensionForFormatTitle(qs("JPEG-2000")), qs("jp2"));
}

TEST(IconStyleWindow, FramesAndCircles)
{
    NSIconStyleWindow window;
    window.setIconBackgroundColor(QColor(Qt::blue));
    window.setImageIcon(filled(Qt::red, 100, 100));
    EXPECT_EQ(window.icon().size(), QSize(512, 512));

    // The frame: the icon fills the opening, the frame image lies over the border.
    window.setStyleRow(NSIconStyleWindow::FrameStyleRow);
    window.setCropRow(NSIconStyleWindow::InsideBorderRow);
    window.redrawIcon();
    QImage styled = window.image();
    EXPECT_EQ(styled.size(), QSize(512, 512));
    EXPECT_EQ(styled.pixelColor(256, 256), QColor(Qt::red));
    EXPECT_EQ(styled.pixelColor(2, 256).alpha(), 0);
    EXPECT_GT(styled.pixelColor(14, 256).alpha(), 0);

    // The circle sits at (36, 35) from the lower left, 440 across.
    window.setStyleRow(NSIconStyleWindow::CircleStyleRow);
    for (const int row : {NSIconStyleWindow::InsideBorderRow, NSIconStyleWindow::CroppingIconRow}) {
        SCOPED_TRACE(row);
        window.setCropRow(row);
        window.redrawIcon();
        styled = window.image();
        EXPECT_EQ(styled.size(), QSize(512, 512));
        const QPointF centre(36 + 220, 512 - 35 - 220);
        EXPECT_EQ(styled.pixelColor(centre.toPoint()), QColor(Qt::red));
        EXPECT_EQ(styled.pixelColor(20, 20).alpha(), 0);            // outside the circle's square
        EXPECT_EQ(styled.pixelColor(60, 60).alpha(), 0);            // inside the square, outside the circle
        EXPECT_GT(styled.pixelColor(256, 512 - 35 - 30).alpha(), 0); // just inside its lower edge
        EXPECT_EQ(styled.pixelColor(256, 512 - 35 + 10).alpha(), 0); // below it
    }

    // Without a crop row nothing is drawn again.
    const QImage before = window.image();
    window.setStyleRow(NSIconStyleWindow::FrameStyleRow);
    window.setCropRow(-1);
    window.redrawIcon();
    EXPECT_EQ(window.image(), before);
}

TEST(IconStyleWindow, ALongCaptionIsDrawnSmaller)
{
    const QString shortCaption = qs("Game");
    EXPECT_DOUBLE_EQ(NSIconStyleWindow::captionFontForText(shortCaption).pointSizeF(), 44.0);

    const QString longCaption = qs("The Longest Adventure Title Ever Made");
    const double wide = NSIconStyleWindow::captionWidthOfText(longCaption, NSIconStyleWindow::captionFontForText(qs("x")));
    ASSERT_GT(wide, 432.0);
    const QFont smaller = NSIconStyleWindow::captionFontForText(longCaption);
    EXPECT_NEAR(smaller.pointSizeF(), 19008.0 / (wide * 1.1), 0.01);
    EXPECT_NEAR(NSIconStyleWindow::captionWidthOfText(longCaption, smaller), 432.0 / 1.1, 432.0 * 0.06);

    // The caption is drawn in its box near the bottom, and nowhere above it.
    NSIconStyleWindow window;
    window.setImageIcon(filled(Qt::black, 64, 64));
    window.setIconBackgroundColor(Qt::black);
    const QImage plain = window.image();
    window.setIconText(qs("Caption"));
    const QImage captioned = window.image();
    bool changedInTheBox = false;
    bool changedAbove = false;
    for (int y = 0; y < 512; y += 2) {
        for (int x = 0; x < 512; x += 2) {
            if (captioned.pixel(x, y) == plain.pixel(x, y))
                continue;
            if (y >= 512 - 26 - 70 - 4 && y < 512 - 26 + 4)
                changedInTheBox = true;
            else
                changedAbove = true;
        }
    }
    EXPECT_TRUE(changedInTheBox);
    EXPECT_FALSE(changedAbove);
}

TEST(IconStyleWindow, AddFrameRunsTheWindowAndTakesItsImage)
{
    NSIconStyleWindow styles;
    NSDropIconView view;
    RecordingDelegate delegate;
    view.setDelegate(&delegate);
    view.setIconStyleWindow(&styles);
    view.setImage(filled(Qt::red, 30, 30));
    styles.setStyleRow(NSIconStyleWindow::CircleStyleRow);

    QTimer::singleShot(0, &styles, [&] {
        saveWizardScreenshot(styles, qs("icon-style-window"));
        styles.finishIcon();
    });
    view.showAddBorderWindow();
    EXPECT_EQ(view.image().size(), QSize(512, 512));
    EXPECT_EQ(view.image(), styles.image());
    EXPECT_TRUE(delegate.received.isEmpty());

    // The frame with a caption, for a person to look at.
    QTimer::singleShot(0, &styles, [&] {
        styles.setStyleRow(NSIconStyleWindow::FrameStyleRow);
        styles.setIconBackgroundColor(QColor(30, 60, 120));
        styles.setIconText(qs("Adventure"));
        saveWizardScreenshot(styles, qs("icon-style-window-frame"));
        styles.finishIcon();
    });
    view.setImage(filled(Qt::darkGreen, 30, 30));
    view.showAddBorderWindow();
    EXPECT_EQ(view.image(), styles.image());

    // Cancel keeps the icon the well had.
    const QImage kept = view.image();
    QTimer::singleShot(0, &styles, [&] { styles.cancelIcon(); });
    view.showAddBorderWindow();
    EXPECT_EQ(view.image(), kept);
}

}
