#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

class NSPortManager;
class NSWineskinPortData;

// The items of a wrapper's own application and help menus: one script per
// entry in "Contents/Resources/WineskinMenuScripts", named "AppEntry1--Name"
// or "HelpEntry1--Name", which the wrapper tool runs with bash on the host.
class WrapperMenuScripts
{
public:
    // The description's menu with what every port gets added: "Eject Disc"
    // for a port from a CD, a launcher per dependency it installs, the task
    // manager, a forceful quit and the help pages whose addresses are set.
    static QVariantList menuForPort(const NSWineskinPortData &portData, NSPortManager &port);
    // Replaces the folder's entry scripts with those of the menu, numbered per
    // menu from 1. An entry whose name isn't one file name, or whose command
    // isn't one of the menu's forms, is left out and adds a line to `refusals`.
    // False when a script couldn't be written or an old one removed, each
    // told in `refusals` too.
    [[nodiscard]] static bool writeMenuScripts(const QVariantList &menu, const QString &folder, QStringList &refusals);

    // The menu the folder's entry scripts make: the application entries in
    // the order of their numbers, then the help entries in the order of
    // theirs, each named by what follows the "--" of its file name.
    static QVariantList readMenuScripts(const QString &folder);
    // The command a script runs: what follows its WINEPREFIX line (or, in
    // older scripts, its CONTENTSFOLD line), without the line breaks around
    // it; " " for no script, or one without those lines.
    static QString commandOfScript(const std::optional<QString> &script);
};
