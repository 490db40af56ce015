#include "editing/NSPropertiesWindow.h"
#include "platform/AtomicFile.h"
#include "platform/PropertyList.h"

#include "model/tests/WrapperFixtures.h"
#include "tests/support/AlertRecorder.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestStrings.h"
#include "tests/support/WineFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMap>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

#include <gtest/gtest.h>

namespace {

QMap<QString, QString> recorded(const QString &path)
{
    QMap<QString, QString> values;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return values;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals > 0)
            values.insert(line.left(equals), line.mid(equals + 1));
    }
    return values;
}

QString windowsLineOfLog(const QString &wrapper)
{
    QFile log(wrapper + qs("/Contents/Resources/Logs/LastRunWine.log"));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    for (const QString &line : QString::fromUtf8(log.readAll()).split(QLatin1Char('\n')))
        if (line.contains(qs("Windows: ")))
            return line.mid(line.indexOf(qs("Windows: ")));
    return {};
}

QPushButton *applyButtonOf(NSPropertiesWindow &window)
{
    for (QPushButton *button : window.findChildren<QPushButton *>())
        if (button->text() == qs("Apply"))
            return button;
    return nullptr;
}

} // namespace

// The properties window's window modes reach Wine: a windowed port's program
// runs on a virtual desktop of its own, a full-resolution or default one on
// the screen itself, as the program itself finds.
TEST(PropertiesWindowWine, WindowModesReachTheProgramsWine)
{
    QString reason;
    if (!WineFixture::available(&reason))
        GTEST_SKIP() << reason.toStdString();
    const QString folder = TestEnvironment::makeScratchFolder(qs("window-modes"));
    const QString wrapper = makeWineskinWrapper(folder, qs("Game"));
    ASSERT_FALSE(wrapper.isEmpty());
    const QString game = wrapper + qs("/Contents/Resources/drive_c/Program Files/Game");
    ASSERT_TRUE(QDir().mkpath(game));
    ASSERT_TRUE(QFile::copy(qs(MG_WINPROGRAMS_DIR "/writefile.exe"), game + qs("/writefile.exe")));
    QVariantMap plist = PropertyList::readDictionaryFromFile(wrapper + qs("/Contents/Info.plist")).valueOr(QVariantMap());
    plist.insert(qs("CFBundleName"), qs("Game"));
    plist.insert(qs("Program Name and Path"), qs("/Program Files/Game/writefile.exe"));
    plist.insert(qs("Program Flags"), qs("C:\\out\\screen.txt"));
    plist.insert(qs("Resolution"), qs("novdx24sleep0"));
    plist.insert(qs("Use RandR"), 0);
    plist.insert(qs("Fullscreen"), 0);
    ASSERT_TRUE(PropertyList::writeToFile(wrapper + qs("/Contents/Info.plist"), plist));

    const QSize screen = QGuiApplication::primaryScreen()->size();
    const QString screenSize = qs("%1x%2").arg(screen.width()).arg(screen.height());
    AlertRecorder alerts;
    NSPropertiesWindow window;
    struct Case
    {
        const char *name;
        QRadioButton *(NSPropertiesWindow::*button)() const;
        QString desktop;
        QString screen;
        QString windows;
        QString ownResolution = {}; // the port's own setting, made before the window opens
    };
    const QList<Case> cases = {
        {"windowed", &NSPropertiesWindow::windowedModeButton, qs("Game"), qs("800x600"),
         qs("Windows: windowed, virtual desktop 800x600")},
        {"full resolution", &NSPropertiesWindow::fullResolutionModeButton, qs("Default"), screenSize,
         qs("Windows: normal (full resolution)")},
        {"windowed again", &NSPropertiesWindow::windowedModeButton, qs("Game"), qs("800x600"),
         qs("Windows: windowed, virtual desktop 800x600")},
        {"default", &NSPropertiesWindow::defaultModeButton, qs("Default"), screenSize, qs("Windows: normal")},
        // A port made with a desktop of its own keeps its size when windowed.
        {"windowed from a desktop of its own", &NSPropertiesWindow::windowedModeButton, qs("Game"), qs("1024x768"),
         qs("Windows: windowed, virtual desktop 1024x768"), qs("1024x768x24sleep0")},
    };
    const QString written = wrapper + qs("/Contents/Resources/drive_c/out/screen.txt");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.ownResolution.isEmpty()) {
            QVariantMap own = PropertyList::readDictionaryFromFile(wrapper + qs("/Contents/Info.plist")).valueOr(QVariantMap());
            own.insert(qs("Resolution"), c.ownResolution);
            ASSERT_TRUE(PropertyList::writeToFile(wrapper + qs("/Contents/Info.plist"), own));
        }
        window.loadDataFromWrapperAtPath(wrapper);
        window.show();
        QRadioButton *button = (window.*c.button)();
        ASSERT_TRUE(button->isEnabled());
        button->click();
        ASSERT_TRUE(applyButtonOf(window));
        // The Apply button's action, called as the other window tests call
        // it: its writes reach the disk on the main thread, which a loaded
        // machine's flushes would hold past the stall limit.
        window.applyButton();
        EXPECT_FALSE(window.isVisible());
        EXPECT_TRUE(alerts.requests.isEmpty()) << alerts.messages().join(QLatin1Char('|')).toStdString();

        QFile::remove(written);
        QProcess launcher;
        launcher.start(wrapper + qs("/Contents/MacOS/WineskinLauncher"), QStringList{});
        ASSERT_TRUE(launcher.waitForFinished(180000));
        EXPECT_EQ(launcher.exitCode(), 0) << launcher.readAll().toStdString();
        const QMap<QString, QString> seen = recorded(written);
        EXPECT_EQ(seen.value(qs("desktop")), c.desktop);
        EXPECT_EQ(seen.value(qs("screen")), c.screen);
        EXPECT_EQ(windowsLineOfLog(wrapper), c.windows);
    }
}
