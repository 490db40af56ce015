#pragma once

#include "editing/NSWSIConfiguration.h"
#include "library/PortPageDeveloperActions.h"
#include "model/NSWineskinPortData.h"

#include <QMenu>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class CatalogueEntriesBuffer;
class NSAppData;
class NSDescriptionView;
class NSGoogleAnalytics;
class NSMarrowgateClient;
class NSWineskinEngine;
class QObject;
class QWidget;
class WrapperCreation;

// The port page's commands on the shown entry that neither installing nor
// running covers: the more button, removal, the file manager, drives, the
// settings application, the port details, the launcher's Windows tools,
// engine replacement and download, the WSI2 export, reloading a catalogue
// entry and the developer commands.
//
// The commands start on the main thread; whatever may wait (a file manager,
// the launcher, the network, Wine) goes to a queue, and answers reach the
// user through the thread-safe alerts. A task keeps these commands alive,
// never the page: a page closed meanwhile is simply not shown the result.
class PortPageCommands : public std::enable_shared_from_this<PortPageCommands>
{
public:
    explicit PortPageCommands(NSDescriptionView *page);
    ~PortPageCommands();
    PortPageCommands(const PortPageCommands &) = delete;
    PortPageCommands &operator=(const PortPageCommands &) = delete;

    // Pops the shown entry's menu up below the button, without its action
    // item; the menu deletes itself when it closes. The menu shown last,
    // while it is open.
    void moreButton(QWidget *sender);
    // Where that menu's first item goes: just below the button's lower left
    // corner, a little inside it (the screen may move it to fit).
    static QPoint moreButtonMenuPosition(const QWidget *sender);
    QMenu *moreButtonMenu() const { return m_moreButtonMenu; }

    void showInFinder();
    void removeGame();
    // The sender's data is the drive letter's character code.
    void openDrive(QObject *sender);
    void launchWineskin();
    void portInformation();
    // Any thread. The port details report as HTML: created here, the wrapper
    // kind, the engine and the installed winetricks. Runs the wrapper's wine
    // to learn its engine when it has to.
    static QString portDetailsOfWrapperAtPath(const QString &wrapperPath);
    // Runs the shown port's launcher with the flag alone, on a queue, and
    // waits for it there.
    void runSelectedWrapperWithFlag(const QString &flag);

    // Asks which engine to use, then replaces the shown wrapper's engine on
    // the "REPLACE_ENGINE" queue.
    void replaceEngine();
    // Any thread but the main one. Downloads, extracts and configures through
    // the installation controller: the wrapper keeps its engine when any step
    // fails. YES when the wrapper runs with that engine afterwards.
    static bool replaceEngineOfWrapper(WrapperCreation &creator, const QString &wrapperPath, const QString &engineName);
    // Any thread but the main one: YES when the engine's archive is in the
    // engine store, downloaded now by the controller when it wasn't.
    static bool downloadEngine(WrapperCreation &creator, const NSWineskinEngine &engine);
    // The engine bundle readable and runnable by all, writable by its owner
    // only; then the launcher's ICE and wineboot steps. YES when all succeeded.
    static bool configureEngineOfWrapper(const QString &wrapperPath);

    // Reads the wrapper back on a queue, then lets the user edit the
    // description and choose where its WSI2 text is written, atomically.
    void exportAsWsi2();
    NSWSIConfiguration *wsiConfigurationWindow();

    // Where a reloaded catalogue entry is kept: the library's buffer, handed
    // by the library that shows the page; none for a page of no library.
    void setCatalogueEntries(std::shared_ptr<CatalogueEntriesBuffer> entries) { m_catalogueEntries = std::move(entries); }
    // Fetches the shown catalogue entry again, off the main thread, and shows it.
    void reloadServerAppInfo();
    // Any thread: fetches the entry of that id (on the calling thread unless
    // that is the main one), telling the analytics, keeps it in the
    // catalogue-entry buffer, if one is given (a failed fetch removes the id),
    // and shows it on the page, if it is still there (the empty page when the
    // fetch failed).
    static void reloadServerAppOfPage(const QPointer<NSDescriptionView> &page, qint64 appID,
                                      const std::shared_ptr<CatalogueEntriesBuffer> &entries,
                                      const NSGoogleAnalytics &analytics);

    using DeveloperAction = void (PortPageDeveloperActions::*)(const std::shared_ptr<NSAppData> &,
                                                                const PortPageDeveloperActions::Completion &);
    // Hands the shown catalogue entry to the developer action, with a
    // completion that reloads it. Nothing without an entry with a catalogue
    // id or without developer actions.
    void runDeveloperAction(DeveloperAction action);

private:
    // Main thread: the editor, the save panel and the file.
    void saveExportedDescription(const QString &path, std::optional<NSWineskinPortData> description);

    QPointer<NSDescriptionView> m_page;
    std::shared_ptr<CatalogueEntriesBuffer> m_catalogueEntries;
    const std::shared_ptr<NSMarrowgateClient> m_catalogue;
    QPointer<QMenu> m_moreButtonMenu;
    // A window of its own, with no parent: deleted with the commands.
    QPointer<NSWSIConfiguration> m_wsiConfigurationWindow;
};
