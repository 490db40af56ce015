#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// One open or save panel: what it shows and what it lets the user choose.
struct QRXFilePanelRequest
{
    enum Kind { Open, Save };
    Kind kind = Open;
    QString title;
    QString message;
    QString directory;          // the folder shown first
    QString nameFieldValue;     // save panels: the proposed name
    QStringList allowedFileTypes; // extensions without the dot; empty allows all
    bool canChooseFiles = true;
    bool canChooseDirectories = false;
    bool allowsMultipleSelection = false;
    bool treatsPackagesAsDirectories = false;
    // The panel's delegate: whether an item may be chosen. Unset allows all.
    std::function<bool(const QString &path)> shouldEnablePath;
    // A widget shown below the panel's own controls, such as a choice that
    // goes with the file; the caller keeps it. Held as an object so that the
    // layers without widgets can carry it.
    QObject *accessoryView = nullptr;
};

// Open and save panels that a background thread runs on the main thread and
// waits for. The window the next panel attaches to is QRXModals' choice, as
// for alerts.
//
// A bundle ("Game.app", "Game.boxer") is a folder here: a panel that allows
// its type lets such folders be chosen as the items they are on a Mac.
class QRXFilePanel
{
public:
    using Responder = std::function<QStringList(const QRXFilePanelRequest &)>;
    // Shows the panel on the main thread and gives the chosen paths.
    using Presenter = std::function<QStringList(const QRXFilePanelRequest &)>;

    // The chosen paths; empty when cancelled. Any thread.
    static QStringList runBackgroundThreadModalWithOpenPanel(const QRXFilePanelRequest &request);
    // The chosen path, with the first allowed type as its extension; null when cancelled.
    static QString runBackgroundThreadModalWithSavePanel(const QRXFilePanelRequest &request);

    // Whether the types let bundles be chosen as items.
    static bool allowsBundles(const QStringList &allowedFileTypes);
    // Whether a chosen path fits the request: its type, files or folders, and the delegate.
    static bool pathIsAllowed(const QRXFilePanelRequest &request, const QString &path);

    // Answers every panel without showing a window, on the main thread: tests
    // read the request and choose. An empty responder restores the windows.
    static void setResponder(Responder responder);
    // Whether a responder answers panels now.
    static bool hasResponder();

    // A responder for as long as it lives; the one before comes back when it
    // goes, so a test's choices end with the test.
    class ScopedResponder
    {
    public:
        explicit ScopedResponder(Responder responder);
        ~ScopedResponder();
        ScopedResponder(const ScopedResponder &) = delete;
        ScopedResponder &operator=(const ScopedResponder &) = delete;

    private:
        std::shared_ptr<Responder> m_previous;
    };

    // The window layer registers how panels are shown; until then a panel is
    // answered as cancelled.
    static void setPresenter(Presenter presenter);
};
