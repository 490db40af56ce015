// The panels' real file dialog on a real X server: what it lists, what it
// lets Open take, for each kind of panel the program shows.
#include "platform/QRXFilePanel.h"
#include "platform/ui/QRXFilePanelWindow.h"

#include "tests/support/FileDialogDriver.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestStrings.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>

#include <gtest/gtest.h>

namespace {

// A folder with bundles, descriptions, a plain folder and another file.
QString makeChoices()
{
    const QString folder = TestEnvironment::makeScratchFolder(qs("panel-choices"));
    for (const char *bundle : {"Game.app", "Other.app", "Old.boxer", "Plain"})
        QDir(folder).mkpath(qs(bundle) + qs("/Contents"));
    for (const char *file : {"port.wsi", "port.wsi2", "notes.txt"}) {
        QFile made(folder + QLatin1Char('/') + qs(file));
        made.open(QIODevice::WriteOnly);
    }
    return folder;
}

QRXFilePanelRequest openRequest(const QString &folder, QStringList types, bool folders, bool multiple, bool packagesAsFolders)
{
    QRXFilePanelRequest request;
    request.title = qs("Choose");
    request.directory = folder;
    request.allowedFileTypes = std::move(types);
    request.canChooseDirectories = folders;
    request.allowsMultipleSelection = multiple;
    request.treatsPackagesAsDirectories = packagesAsFolders;
    return request;
}

}

TEST(FilePanelWindow, OpenTakesTheItemsEachKindOfPanelAllows)
{
    const QString folder = makeChoices();
    const QStringList descriptionsAndBundles = {qs("app"), qs("wsi"), qs("wsi2"), qs("boxer")};
    struct Case
    {
        const char *panel;
        QRXFilePanelRequest request;
        QStringList clicked; // or, when empty, the name typed
        QString typed;
        QStringList listed;
        QStringList chosen;
    } cases[] = {
        {"descriptions-and-bundles", openRequest(folder, descriptionsAndBundles, false, true, false),
         {qs("port.wsi2"), qs("Old.boxer"), qs("Game.app"), qs("port.wsi")}, {},
         {qs("Game.app"), qs("Old.boxer"), qs("Other.app"), qs("Plain"), qs("port.wsi"), qs("port.wsi2")},
         {qs("port.wsi2"), qs("Old.boxer"), qs("Game.app"), qs("port.wsi")}},
        {"two-wrappers", openRequest(folder, {qs("app")}, false, true, false), {qs("Game.app"), qs("Other.app")}, {},
         {qs("Game.app"), qs("Old.boxer"), qs("Other.app"), qs("Plain")}, {qs("Game.app"), qs("Other.app")}},
        {"files-and-folders", openRequest(folder, {}, true, true, true), {qs("Plain"), qs("notes.txt"), qs("Game.app")}, {},
         {qs("Game.app"), qs("Old.boxer"), qs("Other.app"), qs("Plain"), qs("notes.txt"), qs("port.wsi"), qs("port.wsi2")},
         {qs("Plain"), qs("notes.txt"), qs("Game.app")}},
        {"one-file-or-folder-typed", openRequest(folder, {}, true, false, true), {}, qs("Plain"),
         {qs("Game.app"), qs("Old.boxer"), qs("Other.app"), qs("Plain"), qs("notes.txt"), qs("port.wsi"), qs("port.wsi2")},
         {qs("Plain")}},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.panel);
        QStringList listed;
        bool openEnabled = false;
        FileDialogDriver driver([&](FileDialogDriver &user) {
            listed = user.listedNames();
            if (c.clicked.isEmpty())
                user.typeName(c.typed);
            else
                user.clickEntries(c.clicked);
            openEnabled = user.isOpenEnabled();
            user.saveScreenshot(qs("file-panel-") + qs(c.panel));
            user.clickOpen();
        });
        const QStringList chosen = QRXFilePanelWindow::present(c.request);
        EXPECT_EQ(driver.dialogsWorked(), 1);
        EXPECT_EQ(listed, c.listed);
        EXPECT_TRUE(openEnabled);
        QStringList expected;
        for (const QString &name : c.chosen)
            expected << folder + QLatin1Char('/') + name;
        EXPECT_EQ(chosen, expected);
    }
}

TEST(FilePanelWindow, AFolderThatIsNoItemIsOpenedInstead)
{
    const QString folder = makeChoices();
    QString shownAfterOpen;
    FileDialogDriver driver([&](FileDialogDriver &user) {
        user.clickEntries({qs("Plain")});
        user.clickOpen();
        user.waitForFolder(folder + qs("/Plain"));
        shownAfterOpen = user.dialog()->directory().absolutePath();
        user.clickCancel();
    });
    const QStringList chosen = QRXFilePanelWindow::present(
        openRequest(folder, {qs("app"), qs("wsi"), qs("wsi2"), qs("boxer")}, false, true, false));
    EXPECT_EQ(driver.dialogsWorked(), 1);
    EXPECT_TRUE(chosen.isEmpty());
    EXPECT_EQ(shownAfterOpen, folder + qs("/Plain"));
}
