#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// A file chooser that any thread may run: a background caller blocks until
// the panel, shown on the main thread, is answered.
class QRXOpenPanel
{
public:
    QString title;
    bool allowsMultipleSelection = false;
    bool canChooseFiles = true;
    bool canChooseDirectories = false;
    // Bundles (folders ending in ".app" and the like) are browsed as folders.
    bool treatsFilePackagesAsDirectories = false;
    // Extensions without the dot, as they are matched (case-sensitively).
    QStringList allowedFileTypes;
    // Where the panel opens; empty for the platform's choice.
    QString directory;

    // The chosen paths, or nothing when the panel was cancelled. From the main
    // thread the panel runs inline.
    static std::optional<QStringList> runBackgroundThreadModalWithOpenPanel(const QRXOpenPanel &panel);

    // Answers every panel without a window, on the main thread; tests use it.
    // An empty responder restores the windows.
    using Responder = std::function<std::optional<QStringList>(const QRXOpenPanel &)>;
    static void setResponder(Responder responder);
};
