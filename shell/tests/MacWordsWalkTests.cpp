// Off a Mac no window may name the Mac's own things. The program is made as
// it starts, with a port installed in the library, and each window its menus
// reach is opened through the command that opens it, offscreen; every text it
// shows, and every question asked on the way, is read against the words that
// only a Mac's user would understand, and a picture of it is kept. A window
// joins the walk by one row in kWindows.
#include "platform/RegisteredHooks.h"
#include "shell/AppDelegate.h"
#include "shell/DocumentsAndLinks.h"
#include "shell/NSHomePreferencesTableView.h"
#include "shell/PortInstallations.h"
#include "shell/PreferencesWindowOpener.h"
#include "shell/TabsManager.h"
#include "shell/WindowPlacement.h"

#include "editing/NSDropIconView.h"
#include "editing/NSPropertiesWindow.h"
#include "publishing/NSAppConfiguration.h"
#include "installation/NSCustomPortView.h"
#include "installation/WrapperCreation.h"
#include "library/NSAppData.h"
#include "library/NSAppsArray.h"
#include "library/NSDescriptionView.h"
#include "library/NSGameMenu.h"
#include "library/NSLibraryListView.h"
#include "library/NSLibraryTabView.h"
#include "library/NSVotingPanel.h"
#include "model/NSPortManager.h"
#include "model/ui/NSWineskinEngineBuilder.h"
#include "platform/PropertyList.h"
#include "platform/QRXFilePanel.h"
#include "platform/QRXModalAlert.h"
#include "platform/QRXComputerInformation.h"
#include "platform/ServiceSettings.h"
#include "platform/UserDefaults.h"
#include "shell/DeveloperAccountController.h"
#include "shell/FeedbackWindow.h"
#include "shell/MainWindow.h"
#include "shell/NSFAQTextView.h"
#include "shell/NSHelpTab.h"
#include "shell/NSPreferencesToolbar.h"
#include "shell/NSPreferencesView.h"
#include "shell/NSToolsController.h"

#include "installation/tests/WizardDriver.h"
#include "tests/support/AlertRecorder.h"
#include "tests/support/TestEnvironment.h"
#include "server/NSMarrowgateClient.h"
#include "tests/support/NewCatalogueClient.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QPushButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextEdit>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#ifndef Q_OS_MACOS
namespace {

const QStringList kMacOnlyWords = {
    QStringLiteral("Finder"), QStringLiteral("macOS"), QStringLiteral("Mac "), QStringLiteral("Kext"),
    QStringLiteral("Metal"), QStringLiteral("Retina"), QStringLiteral("XQuartz"), QStringLiteral("Dock"),
    QStringLiteral("Cider"), QStringLiteral("/Applications/"), QStringLiteral("Contents/MacOS"),
    QStringLiteral(".app"),
};

// A folder word names the Mac's own folder only from the root: the one in
// the home folder ("~/Applications/") is this system's too.
// A bundle's extension is one only at the end of a name (not ".apple"), and
// only in a name given as the port's: a path ("~/Desktop/Game.app") names the
// folder as it really is on the disk here.
bool namesMacWord(const QString &text, const QString &word)
{
    if (word.startsWith(QLatin1Char('.'))) {
        for (qsizetype at = text.indexOf(word); at >= 0; at = text.indexOf(word, at + 1)) {
            const qsizetype after = at + word.size();
            if (after < text.size() && text.at(after).isLetterOrNumber())
                continue;
            qsizetype start = at;
            while (start > 0 && text.at(start - 1) != QLatin1Char('"') && text.at(start - 1) != QLatin1Char('\n'))
                --start;
            if (!QStringView(text).mid(start, at - start).contains(QLatin1Char('/')))
                return true;
        }
        return false;
    }
    if (!word.startsWith(QLatin1Char('/')))
        return text.contains(word);
    for (qsizetype at = text.indexOf(word); at >= 0; at = text.indexOf(word, at + 1)) {
        const QChar before = at > 0 ? text.at(at - 1) : QChar();
        if (before != QLatin1Char('~') && !before.isLetterOrNumber() && before != QLatin1Char('/'))
            return true;
    }
    return false;
}

// What a switch that does something only on a Mac says while it can't be
// changed here.
const QString kOnlyOnAMac = QStringLiteral("Only on a Mac");

// Texts still showing a Mac word that no one has given this system's words
// yet: the window, and a piece of the text that holds the word.
struct KnownText
{
    const char *window;
    const char *piece;
};
const std::vector<KnownText> kKnownRemaining = {
    // A catalogue source's name, sent to and matched by the server as it is.
    {"app configuration", "Mac App Store"},
    {"app configuration of a native game", "Mac App Store"},
};

bool isKnown(const char *window, const QString &text)
{
    for (const KnownText &known : kKnownRemaining) {
        if (qstrcmp(known.window, window) == 0 && text.contains(QLatin1String(known.piece)))
            return true;
    }
    return false;
}

void addActionTexts(QStringList &texts, const QList<QAction *> &actions)
{
    for (QAction *action : actions) {
        if (!action->isVisible())
            continue;
        texts << action->text() << action->toolTip();
        if (action->menu())
            addActionTexts(texts, action->menu()->actions());
    }
}

// A list's, table's or tree's rows with their tips, and its column titles.
void addModelTexts(QStringList &texts, const QAbstractItemModel *model, const QModelIndex &parent)
{
    if (!parent.isValid()) {
        for (int column = 0; column < model->columnCount(); ++column)
            texts << model->headerData(column, Qt::Horizontal).toString();
    }
    for (int row = 0; row < model->rowCount(parent); ++row) {
        for (int column = 0; column < model->columnCount(parent); ++column) {
            const QModelIndex index = model->index(row, column, parent);
            texts << index.data(Qt::DisplayRole).toString() << index.data(Qt::ToolTipRole).toString();
            if (column == 0 && model->hasChildren(index))
                addModelTexts(texts, model, index);
        }
    }
}

// Every text a user can see in the window: labels, buttons, menus with their
// submenus, toolbar items, fields, tooltips and the window's title. A control
// that applies only on a Mac may keep its words while it can't be used and
// says so.
QStringList visibleTexts(QWidget *window)
{
    QStringList texts{window->windowTitle()};
    QList<QWidget *> widgets = window->findChildren<QWidget *>();
    widgets.prepend(window);
    for (QWidget *widget : widgets) {
        if (widget != window && !widget->isVisibleTo(window))
            continue;
        if (!widget->isEnabled() && widget->toolTip() == kOnlyOnAMac)
            continue;
        texts << widget->toolTip();
        if (auto *label = qobject_cast<QLabel *>(widget))
            texts << label->text();
        else if (auto *button = qobject_cast<QAbstractButton *>(widget))
            texts << button->text();
        else if (auto *field = qobject_cast<QLineEdit *>(widget))
            texts << field->text() << field->placeholderText();
        else if (auto *text = qobject_cast<QTextEdit *>(widget))
            texts << text->toPlainText();
        else if (auto *box = qobject_cast<QComboBox *>(widget)) {
            for (int i = 0; i < box->count(); ++i)
                texts << box->itemText(i);
        }
        if (auto *view = qobject_cast<QAbstractItemView *>(widget); view && view->model())
            addModelTexts(texts, view->model(), view->rootIndex());
        addActionTexts(texts, widget->actions());
    }
    texts.removeAll(QString());
    return texts;
}

// The pictures taken, written once the walk is over: a window is grabbed
// while its question is open, inside the program's own handlers, and the
// files' writing would count as the program holding the main thread.
std::vector<std::pair<QString, QImage>> &picturesTaken()
{
    static std::vector<std::pair<QString, QImage>> pictures;
    return pictures;
}

void keepPicture(QWidget *window, const char *name)
{
    picturesTaken().emplace_back(QString::fromLatin1(name).replace(QLatin1Char(' '), QLatin1Char('-')),
                                 window->grab().toImage());
}

void writePicturesTaken()
{
    QString folder = qEnvironmentVariable("MG_SCREENSHOT_DIR");
    if (folder.isEmpty())
        folder = TestEnvironment::current()->home() + QStringLiteral("/walk");
    QDir().mkpath(folder);
    for (const auto &[name, picture] : picturesTaken())
        EXPECT_TRUE(picture.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"))) << qPrintable(name);
    picturesTaken().clear();
}

QAction *actionTitled(const QList<QAction *> &actions, const QString &title)
{
    for (QAction *action : actions) {
        if (action->text() == title)
            return action;
        if (action->menu()) {
            if (QAction *inside = actionTitled(action->menu()->actions(), title))
                return inside;
        }
    }
    return nullptr;
}

QAbstractButton *buttonTitled(QWidget *window, const QString &title)
{
    for (QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
        if (button->text() == title && button->isVisibleTo(window))
            return button;
    }
    return nullptr;
}

// A Wineskin port as an installation leaves it, in the library.
QString installPort()
{
    const QString folder = TestEnvironment::makeScratchFolder(QStringLiteral("walk-ports"));
    const QString wrapper = folder + QStringLiteral("/Space Pilot.app");
    QDir().mkpath(wrapper + QStringLiteral("/Contents/MacOS"));
    QFile launcher(wrapper + QStringLiteral("/Contents/MacOS/WineskinLauncher"));
    EXPECT_TRUE(launcher.open(QIODevice::WriteOnly));
    EXPECT_TRUE(PropertyList::writeToFile(wrapper + QStringLiteral("/Contents/Info.plist"),
                                          QVariantMap{{QStringLiteral("CFBundleVersion"), QStringLiteral("Wineskin 2.9.1")},
                                                      {QStringLiteral("CFBundleName"), QStringLiteral("Space Pilot")},
                                                      {QStringLiteral("Program Name and Path"),
                                                       QStringLiteral("/Game/pilot.exe")}}));
    const QString prefix = wrapper + QStringLiteral("/Contents/Resources/");
    QDir().mkpath(prefix + QStringLiteral("dosdevices"));
    QDir().mkpath(prefix + QStringLiteral("drive_c/Game"));
    EXPECT_TRUE(QFile::link(QStringLiteral("../drive_c"), prefix + QStringLiteral("dosdevices/c:")));
    for (const char *registry : {"user.reg", "system.reg"}) {
        QFile file(prefix + QLatin1String(registry));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=win64\n\n");
    }
    return wrapper;
}

// The program as a new user has it: its delegate and main window, a port in
// the library shown on its page, and the questions answered with their first
// button (a name where one is asked, No where Yes or No is asked).
struct Walk
{
    Walk()
    {
        UserDefaults::removeObjectForKey(NSAppsArray::appListKey);
        // The listings an installation checks before its wizard; the wizard
        // ends before anything is fetched from them.
        for (const QString &setting : {ServiceSettings::kWrapperToolSiteURL, ServiceSettings::kListingMirrorURL})
            UserDefaults::setObject(QStringLiteral("https://listings.invalid/"), setting);
        // A question shows its texts and the controls it carries; yes-or-no
        // questions are answered No, so that nothing is removed or stopped.
        alerts.rule = [this](const QRXAlertRequest &request) {
            asked << request.title << request.message << request.informativeText << request.buttons;
            if (request.alert) {
                if (auto *accessory = qobject_cast<QWidget *>(request.alert->accessoryView()))
                    asked << visibleTexts(accessory);
            }
            if (request.buttons.contains(QStringLiteral("Install it anyway")))
                return QRXAlertAnswer{ModalResponseSecondButton};
            if (request.kind == QRXAlertRequest::Boolean)
                return QRXAlertAnswer{yesToQuestions ? ModalResponseFirstButton : ModalResponseSecondButton};
            return QRXAlertAnswer{ModalResponseFirstButton,
                                  request.kind == QRXAlertRequest::Input ? QStringLiteral("Walk") : QString()};
        };
        // A file panel shows its title, its message and the options it carries;
        // it is answered with the paths a row gives, else cancelled.
        panelResponder.emplace([this](const QRXFilePanelRequest &request) {
            asked << request.title << request.message;
            if (auto *accessory = qobject_cast<QWidget *>(request.accessoryView))
                asked << visibleTexts(accessory);
            ++panels;
            return panelAnswers.isEmpty() ? QStringList() : QStringList{panelAnswers.takeFirst()};
        });
        delegate = std::make_unique<AppDelegate>(QStringList{QStringLiteral("/usr/bin/marrowgate")}, useNewCatalogueClient());
        port = installPort();
        library()->addPort(port);
        entry = NSAppData::initLocalAppWithPath(port);
        show(entry);
        window()->show();
    }

    // Shows the entry on the port page, and waits until it is there.
    void show(const std::shared_ptr<NSAppData> &shown) const
    {
        bool done = false;
        page()->setAppData(shown, [&] { done = true; });
        EXPECT_TRUE(processEventsUntil([&] { return done; }));
    }

    // An entry of the catalogue, made by the developer "dev".
    static std::shared_ptr<NSAppData> catalogueEntry()
    {
        return NSAppData::initServerAppWithDictionary(42, {{QStringLiteral("name"), QStringLiteral("Space Pilot")},
                                                           {QStringLiteral("path"), QStringLiteral("space-pilot")},
                                                           {QStringLiteral("creator"), QStringLiteral("dev")}});
    }

    ~Walk()
    {
        panelResponder.reset();
        for (const QString &setting : {ServiceSettings::kWrapperToolSiteURL, ServiceSettings::kListingMirrorURL})
            UserDefaults::removeObjectForKey(setting);
    }

    MainWindow *window() const { return delegate->window(); }
    NSLibraryTabView *library() const { return delegate->window()->libraryTabSelector(); }
    NSDescriptionView *page() const { return library()->gameDescriptionView(); }
    // The installed port's menu, as the page's "More" button and the
    // library's context menu give it.
    std::unique_ptr<QMenu> portMenu() const
    {
        return std::unique_ptr<QMenu>(NSGameMenu::localListMenuForGame(entry, true, true, page()));
    }

    AlertRecorder alerts;
    // The texts of the questions and file panels shown since the row began.
    QStringList asked;
    int panels = 0;
    QStringList panelAnswers;
    // A row whose questions change nothing on the disk may answer Yes.
    bool yesToQuestions = false;
    std::unique_ptr<AppDelegate> delegate;
    QString port;
    std::shared_ptr<NSAppData> entry;
    std::optional<QRXFilePanel::ScopedResponder> panelResponder;
};

// What one row saw: the texts of its windows, each window's picture kept.
struct Seen
{
    QStringList texts;
    int windows = 0;
};

// The window as shown, and each further page of its tabs as a user who
// clicks through them sees it.
void read(Seen &seen, QWidget *window, const char *name)
{
    seen.texts << visibleTexts(window);
    ++seen.windows;
    keepPicture(window, name);
    for (QTabWidget *tabs : window->findChildren<QTabWidget *>()) {
        if (!tabs->isVisibleTo(window))
            continue;
        const int shown = tabs->currentIndex();
        for (int page = 0; page < tabs->count(); ++page) {
            if (page == shown)
                continue;
            tabs->setCurrentIndex(page);
            seen.texts << visibleTexts(window);
            keepPicture(window, qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(name), tabs->tabText(page))));
        }
        tabs->setCurrentIndex(shown);
    }
}

// The windows on screen now.
QList<QPointer<QWidget>> shownWindows()
{
    QList<QPointer<QWidget>> shown;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible())
            shown << widget;
    }
    return shown;
}

// Reads the window `open` brings up, while it is up, and closes it: a window
// that holds the program until answered is read and closed from within.
// `inside` may open a further window from it.
void readWindowOpenedBy(Seen &seen, const char *name, const std::function<void()> &open,
                        const std::function<void(QWidget *)> &inside = {})
{
    const QList<QPointer<QWidget>> before = shownWindows();
    bool done = false;
    QTimer look;
    look.setInterval(20);
    QObject::connect(&look, &QTimer::timeout, [&] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (done || !widget->isVisible() || before.contains(widget) || qobject_cast<QMenu *>(widget))
                continue;
            done = true;
            look.stop();
            read(seen, widget, name);
            if (inside)
                inside(widget);
            // Closed as a user closes it, so that the next row opens it anew.
            if (auto *dialog = qobject_cast<QDialog *>(widget); dialog && dialog->isModal())
                dialog->reject();
            else
                widget->hide();
        }
    });
    look.start();
    open();
    EXPECT_TRUE(processEventsUntil([&] { return done; })) << name << " opened no window";
}

// Does what opens a question, a file panel or a window, and reads what it
// shows; the questions and panels are read by the walk as they are asked.
Seen readWhatOpens(Walk &walk, const char *name, const std::function<void()> &open)
{
    const QList<QPointer<QWidget>> before = shownWindows();
    const qsizetype asked = walk.alerts.requests.size() + walk.panels;
    open();
    Seen seen;
    EXPECT_TRUE(processEventsUntil([&] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (widget->isVisible() && !before.contains(widget) && !qobject_cast<QMenu *>(widget)) {
                read(seen, widget, name);
                widget->hide();
                return true;
            }
        }
        return walk.alerts.requests.size() + walk.panels > asked;
    })) << name << " showed nothing";
    return seen;
}

void trigger(QAction *action, const char *title)
{
    ASSERT_TRUE(action) << title;
    action->trigger();
}

// A main-window page, opened by its toolbar button.
Seen mainTab(Walk &walk, MainWindow::Tab tab, const char *name)
{
    const QString label = walk.window()->mainTabView()->widget(tab)->property("label").toString();
    QAbstractButton *button = buttonTitled(walk.window(), label);
    EXPECT_TRUE(button) << qPrintable(label);
    if (button)
        button->click();
    EXPECT_EQ(walk.window()->mainTabView()->currentIndex(), int(tab)) << qPrintable(label);
    Seen seen;
    read(seen, walk.window(), name);
    return seen;
}

Seen portMenuCommand(Walk &walk, const char *command, const char *name, const std::function<void(QWidget *)> &inside = {})
{
    const std::unique_ptr<QMenu> menu = walk.portMenu();
    Seen seen;
    readWindowOpenedBy(seen, name, [&] { trigger(actionTitled(menu->actions(), QString::fromLatin1(command)), command); },
                       inside);
    return seen;
}

struct Window
{
    const char *name;
    std::function<Seen(Walk &)> open;
};

const Window kWindows[] = {
    {"menu bar",
     [](Walk &walk) {
         Seen seen;
         seen.texts << visibleTexts(walk.window()->menuBar());
         ++seen.windows;
         return seen;
     }},
    {"home tab",
     [](Walk &walk) {
         // Its blocks, as the start lays them out.
         walk.delegate->preferences()->homePreferencesTable()->reloadHomeView();
         return mainTab(walk, MainWindow::HomeTab, "home tab");
     }},
    {"news tab", [](Walk &walk) { return mainTab(walk, MainWindow::NewsTab, "news tab"); }},
    {"library tab", [](Walk &walk) { return mainTab(walk, MainWindow::LibraryTab, "library tab"); }},
    {"rankings tab", [](Walk &walk) { return mainTab(walk, MainWindow::RankingsTab, "rankings tab"); }},
    {"community tab", [](Walk &walk) { return mainTab(walk, MainWindow::CommunityTab, "community tab"); }},
    {"tools tab", [](Walk &walk) { return mainTab(walk, MainWindow::ToolsTab, "tools tab"); }},
    {"help tab", [](Walk &walk) { return mainTab(walk, MainWindow::HelpTab, "help tab"); }},
    {"computer specifications",
     [](Walk &walk) {
         // The help tab's "Show Specifications".
         walk.delegate->window()->tabManager()->openTab(MainWindow::HelpTab);
         QAbstractButton *button = buttonTitled(walk.window(), QStringLiteral("Show Specifications"));
         Seen seen;
         EXPECT_TRUE(button);
         if (button)
             seen = readWhatOpens(walk, "computer specifications", [&] { button->click(); });
         return seen;
     }},
    {"port page of an installed port",
     [](Walk &walk) {
         walk.library()->showPortDescriptionTab();
         return mainTab(walk, MainWindow::LibraryTab, "port page");
     }},
    {"port menu",
     [](Walk &walk) {
         const std::unique_ptr<QMenu> menu = walk.portMenu();
         Seen seen;
         seen.texts << visibleTexts(menu.get());
         ++seen.windows;
         return seen;
     }},
    {"library list menu",
     [](Walk &walk) {
         // The classic list's organise menu.
         auto *list = dynamic_cast<NSLibraryListView *>(walk.library()->libraryListView());
         EXPECT_TRUE(list);
         Seen seen;
         if (!list)
             return seen;
         const std::unique_ptr<QMenu> menu(NSGameMenu::localListMenuWithTarget(list));
         seen.texts << visibleTexts(menu.get());
         ++seen.windows;
         return seen;
     }},
    {"catalogue entry page",
     [](Walk &walk) {
         walk.show(Walk::catalogueEntry());
         walk.library()->showPortDescriptionTab();
         const Seen seen = mainTab(walk, MainWindow::LibraryTab, "catalogue entry page");
         walk.show(walk.entry);
         return seen;
     }},
    {"voting panel",
     [](Walk &walk) {
         // The page's "Rate" of a catalogue entry.
         const std::shared_ptr<NSAppData> entry = Walk::catalogueEntry();
         walk.show(entry);
         const Seen seen = readWhatOpens(walk, "voting panel", [&] { walk.page()->findChild<NSVotingPanel *>(QStringLiteral("votingPanel"))->rateGame(entry); });
         walk.page()->findChild<NSVotingPanel *>(QStringLiteral("votingPanel"))->closeWindow();
         walk.show(walk.entry);
         return seen;
     }},
    {"catalogue entry menu",
     [](Walk &walk) {
         // The menu of an entry of the signed-in developer's, with the
         // developer's commands.
         const std::shared_ptr<NSAppData> entry = Walk::catalogueEntry();
         NSGameMenu::setDeveloperAccount([] { return QStringLiteral("dev"); });
         const std::unique_ptr<QMenu> menu(NSGameMenu::serverListMenuForGame(entry, true, true, walk.page()));
         NSGameMenu::setDeveloperAccount({});
         Seen seen;
         seen.texts << visibleTexts(menu.get());
         ++seen.windows;
         return seen;
     }},
    {"developer menu",
     [](Walk &walk) {
         // The menu a login puts in the menu bar.
         const std::unique_ptr<QMenu> menu(walk.window()->developerAccount()->developerMenu());
         Seen seen;
         seen.texts << menu->title() << visibleTexts(menu.get());
         ++seen.windows;
         return seen;
     }},
    {"properties window", [](Walk &walk) { return portMenuCommand(walk, "Properties", "properties window"); }},
    {"joystick window",
     [](Walk &walk) { return portMenuCommand(walk, "Configure Joystick Remapping", "joystick window"); }},
    {"winetricks window", [](Walk &walk) { return portMenuCommand(walk, "Install Winetricks", "winetricks window"); }},
    {"description editor", [](Walk &walk) { return portMenuCommand(walk, "Export as WSI2...", "description editor"); }},
    {"advanced description window",
     [](Walk &walk) {
         Seen advanced;
         portMenuCommand(walk, "Export as WSI2...", "description editor", [&](QWidget *editor) {
             QAbstractButton *button = buttonTitled(editor, QStringLiteral("Advanced"));
             ASSERT_TRUE(button) << "the editor's Advanced button";
             readWindowOpenedBy(advanced, "advanced description window", [&] { button->click(); });
         });
         return advanced;
     }},
    {"preferences",
     [](Walk &walk) {
         Seen seen;
         readWindowOpenedBy(seen, "preferences", [&] { walk.window()->preferencesAction()->trigger(); });
         // Each page, through its toolbar item.
         NSPreferencesView *preferences = walk.delegate->preferences()->preferencesWindow();
         NSPreferencesToolbar *toolbar = preferences->toolbar();
         preferences->show();
         for (QAction *item : {toolbar->accessibilityItem(), toolbar->appsFoldersItem(), toolbar->customizeItem(),
                               toolbar->developerItem(), toolbar->screenCaptureItem(), toolbar->homeTabItem()}) {
             item->trigger();
             read(seen, preferences, qPrintable(QStringLiteral("preferences %1").arg(item->text())));
         }
         preferences->hide();
         return seen;
     }},
    {"developer login",
     [](Walk &walk) {
         Seen seen;
         readWindowOpenedBy(seen, "developer login",
                            [&] { walk.window()->developerAccount()->developerLoginAction()->trigger(); });
         return seen;
     }},
    {"needed resources",
     [](Walk &walk) {
         Seen seen;
         readWindowOpenedBy(seen, "needed resources", [&] { walk.window()->neededResourcesAction()->trigger(); });
         return seen;
     }},
    {"engine builder",
     [](Walk &walk) {
         Seen seen;
         readWindowOpenedBy(seen, "engine builder", [&] { walk.window()->buildCustomEngineAction()->trigger(); });
         return seen;
     }},
    {"video cards",
     [](Walk &walk) {
         Seen seen;
         readWindowOpenedBy(seen, "video cards", [&] { walk.window()->videoCardsAction()->trigger(); });
         return seen;
     }},
    {"custom port",
     [](Walk &walk) {
         // The panel of the installation wizard's advanced settings, as the
         // wizard fills it for a custom port.
         NSCustomPortView *panel = walk.delegate->installations()->creator()->customPortView();
         panel->reload();
         panel->show();
         Seen seen;
         read(seen, panel, "custom port");
         panel->hide();
         return seen;
     }},
    {"installation wizard",
     [](Walk &walk) {
         // What the File menu's "Install WSI or WSI2 File..." does with the
         // file chosen: each step the wizard waits at is read, up to its
         // Summary, which closes it.
         WizardDriver driver(*walk.delegate->installations()->creator());
         Seen seen;
         quint64 lastRead = std::numeric_limits<quint64>::max();
         bool closed = false;
         QTimer user;
         QObject::connect(&user, &QTimer::timeout, [&] {
             if (closed || !driver.isIdle())
                 return;
             if (driver.selected() != lastRead) {
                 lastRead = driver.selected();
                 read(seen, &driver.window(),
                      qPrintable(QStringLiteral("installation wizard %1").arg(driver.actionTitle())));
             }
             if (driver.selected() == WrapperCreation::ActionSummary)
                 closed = true;
             if (driver.nextEnabled())
                 driver.pressNext();
             else
                 driver.pressCancel();
         });
         user.start(10);
         walk.delegate->documents()->shouldRunWsiFile(fixturePath(QStringLiteral("wsi/full-description.wsi2")));
         EXPECT_TRUE(processEventsUntil([&] { return closed && !walk.delegate->installations()->creator()->installerWizard(); }, 120000));
         user.stop();
         return seen;
     }},
    {"custom-port helper",
     [](Walk &walk) {
         bool ended = false;
         walk.delegate->installations()->setHelperRecorder([&](bool) { ended = true; });
         // Answered Yes, the questions go on to the graphics driver's.
         walk.yesToQuestions = true;
         walk.window()->newCustomPortWithHelperAction()->trigger();
         EXPECT_TRUE(processEventsUntil([&] { return ended; }, 30000));
         walk.delegate->installations()->setHelperRecorder({});
         walk.yesToQuestions = false;
         return Seen{{}, 1};
     }},
    {"FAQ", [](Walk &) {
         NSFAQTextView faq;
         faq.show();
         Seen seen;
         read(seen, &faq, "FAQ");
         return seen;
     }},
    {"app configuration",
     [](Walk &walk) {
         Q_UNUSED(walk);
         std::shared_ptr<NSAppData> native = NSAppData::initServerAppWithDictionary(
             7, {{QStringLiteral("name"), QStringLiteral("Space Pilot")}, {QStringLiteral("path"), QStringLiteral("space-pilot")}});
         native->setIsNative(true);
         NSAppConfiguration configuration(std::make_shared<NSMarrowgateClient>());
         Seen seen;
         readWindowOpenedBy(seen, "app configuration", [&] { configuration.configureAppData(native, {}); });
         return seen;
     }},
    {"app configuration of a native game",
     [](Walk &) {
         // The Developer menu's new native application.
         NSAppConfiguration configuration(std::make_shared<NSMarrowgateClient>());
         Seen seen;
         readWindowOpenedBy(seen, "app configuration of a native game",
                            [&] { configuration.configurePortData(nullptr, {}); });
         return seen;
     }},
    {"Wine log window",
     [](Walk &walk) {
         const QString log = TestEnvironment::makeScratchFolder(QStringLiteral("walk-log")) + QStringLiteral("/LastRunWine.log");
         QFile file(log);
         EXPECT_TRUE(file.open(QIODevice::WriteOnly));
         file.write("err:module:import_dll\n");
         file.close();
         Seen seen;
         readWindowOpenedBy(seen, "Wine log window", [&] { walk.delegate->documents()->applicationOpenFile(log); });
         return seen;
     }},
    {"feedback window",
     [](Walk &walk) {
         Seen seen;
         readWindowOpenedBy(seen, "feedback window", [&] { WindowPlacement::bringToFront(walk.delegate->feedbackWindow(), walk.delegate->window()); });
         return seen;
     }},
    {"clear caches tool",
     [](Walk &walk) {
         return readWhatOpens(walk, "clear caches tool",
                              [&] { walk.window()->toolsController()->clearCachesButton()->click(); });
     }},
    {"kill processes tool",
     [](Walk &walk) {
         return readWhatOpens(walk, "kill processes tool",
                              [&] { walk.window()->toolsController()->killProcessesButton()->click(); });
     }},
    {"install mod or patch",
     [](Walk &walk) {
         // Its question and then its file panel, which is cancelled.
         const std::unique_ptr<QMenu> menu = walk.portMenu();
         return readWhatOpens(walk, "install mod or patch",
                              [&] { trigger(actionTitled(menu->actions(), QStringLiteral("Install Mod/Patch")), "Install Mod/Patch"); });
     }},
    {"screen recorder",
     [](Walk &walk) {
         return readWhatOpens(walk, "screen recorder",
                              [&] { walk.window()->toolsController()->screenRecorderButton()->click(); });
     }},
    {"disc ripper",
     [](Walk &walk) {
         return readWhatOpens(walk, "disc ripper", [&] { walk.window()->toolsController()->ripPartitionButton()->click(); });
     }},
    {"EXE libraries tool",
     [](Walk &walk) {
         return readWhatOpens(walk, "EXE libraries tool",
                              [&] { walk.window()->toolsController()->exeLibrariesButton()->click(); });
     }},
    {"wrapper comparison tool",
     [](Walk &walk) {
         walk.panelAnswers = {walk.port, walk.port};
         return readWhatOpens(walk, "wrapper comparison tool",
                              [&] { walk.window()->toolsController()->compareWrappersButton()->click(); });
     }},
    {"engine compressor",
     [](Walk &walk) {
         return readWhatOpens(walk, "engine compressor",
                              [&] { walk.window()->toolsController()->compressEngineButton()->click(); });
     }},
    {"port details",
     [](Walk &walk) {
         const std::unique_ptr<QMenu> menu = walk.portMenu();
         return readWhatOpens(walk, "port details", [&] { trigger(actionTitled(menu->actions(), QStringLiteral("Port Details")), "Port Details"); });
     }},
    {"icon tools",
     [](Walk &walk) {
         // The properties window's icon menu: "Add Frame".
         Seen seen;
         portMenuCommand(walk, "Properties", "properties window");
         walk.page()->propertiesWindow()->show();
         NSDropIconView *icon = walk.page()->propertiesWindow()->findChild<NSDropIconView *>();
         EXPECT_TRUE(icon);
         if (!icon)
             return seen;
         QAction *addFrame = actionTitled(icon->menu()->actions(), QStringLiteral("Add Frame"));
         readWindowOpenedBy(seen, "icon tools", [&] { trigger(addFrame, "Add Frame"); });
         walk.page()->propertiesWindow()->hide();
         return seen;
     }},
    // Last: the answer takes the port off the library's list.
    {"remove port question",
     [](Walk &walk) {
         const std::unique_ptr<QMenu> menu = walk.portMenu();
         return readWhatOpens(walk, "remove port question", [&] { trigger(actionTitled(menu->actions(), QStringLiteral("Remove")), "Remove"); });
     }},
};

} // namespace

// The rules the walk reads texts by, apart from any window.
TEST(MacWordsWalk, AWordCountsOnlyWhereItNamesTheMacsOwnThing)
{
    const struct
    {
        const char *text;
        const char *word;
        bool names;
    } cases[] = {
        {"Do you want to remove \"Space Pilot.app\"?", ".app", true},
        {"Space Pilot.app", ".app", true},
        {"\"Game\" will be installed at \"~/Desktop/Game.app\".", ".app", false},
        {"Apple's .apple files", ".app", false},
        {"Put it in /Applications/ first", "/Applications/", true},
        {"It goes to ~/Applications/Games", "/Applications/", false},
        {"Show in Finder", "Finder", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(namesMacWord(QString::fromUtf8(c.text), QString::fromUtf8(c.word)), c.names) << c.text;
}

TEST(MacWordsWalk, OnlyASwitchThatCantBeUsedAndSaysItIsForAMacKeepsItsWords)
{
    const struct
    {
        bool enabled;
        const char *tip;
        bool read;
    } cases[] = {
        {false, "Only on a Mac", false},
        {false, "", true},
        {false, "Not here", true},
        {true, "Only on a Mac", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tip);
        QWidget window;
        auto *box = new QCheckBox(QStringLiteral("Use XQuartz"), &window);
        box->setEnabled(c.enabled);
        box->setToolTip(QString::fromLatin1(c.tip));
        window.show();
        EXPECT_EQ(visibleTexts(&window).contains(QStringLiteral("Use XQuartz")), c.read);
    }
}

TEST(MacWordsWalk, NoWindowNamesTheMacsOwnThings)
{
    const RegisteredHooks::Scope hooks;
    TestEnvironment environment;
    Walk walk;
    for (const Window &window : kWindows) {
        SCOPED_TRACE(window.name);
        walk.alerts.clear();
        walk.asked.clear();
        walk.panelAnswers.clear();
        const Seen seen = window.open(walk);
        EXPECT_GT(seen.windows + walk.alerts.requests.size() + walk.panels, 0) << "nothing was shown";
        walk.panels = 0;
        QStringList texts = seen.texts + walk.asked;
        texts.removeAll(QString());
        EXPECT_FALSE(texts.isEmpty());
        for (const QString &text : std::as_const(texts)) {
            for (const QString &word : kMacOnlyWords) {
                if (namesMacWord(text, word) && !isKnown(window.name, text))
                    ADD_FAILURE() << "\"" << qPrintable(word) << "\" in: " << qPrintable(text);
            }
        }
    }
    writePicturesTaken();
}
#endif
