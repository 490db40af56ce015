#pragma once

#include "library/NSAppData.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

// The port page: shows one catalogue entry or installed port and starts
// every action on it.
class NSDescriptionView : public QWidget
{
    Q_OBJECT

public:
    explicit NSDescriptionView(QWidget *parent = nullptr);

    // Runs the port on a queue of its own, the way its kind is run: through
    // the wrapper's launcher, its custom EXE, or the bundle's own program.
    // NO when parental controls forbid it or the bundle has nothing to run.
    bool runAppAtPath(const QString &path);

    std::shared_ptr<NSAppData> appData() const { return m_appData; }
    // Shows the entry (or nothing), then runs the block on the main thread.
    void setAppData(const std::shared_ptr<NSAppData> &appData, const std::function<void()> &blockInTheEnd);
    // Installs the entry shown; nothing without one.
    void installGame();
    using EntryInstaller = std::function<void(const std::shared_ptr<NSAppData> &entry)>;
    void setEntryInstaller(EntryInstaller installer) { m_entryInstaller = std::move(installer); }
    // The program that runs the port, with its arguments; empty when none.
    static QStringList commandToRunAppAtPath(const QString &path);

private:
    std::shared_ptr<NSAppData> m_appData;
    EntryInstaller m_entryInstaller;
};
