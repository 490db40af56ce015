#pragma once

#include <QString>
#include <QVariantList>

// Builds the lists of wrapper menu entries ({"type", "name", "desc"}) and file
// associations ({"app", "func"}) that a port description carries.
class MGMutableArrayWrapperMenu
{
public:
    // An entry of the same name, in either menu, gives way: the first such
    // entry is removed and the new one goes to the end.
    static void addMenuItemDictionaryOfMenu(QVariantList &list, const QString &menu, const QString &name,
                                            const QString &command);
    static void addAppMenuItemDictionaryWithName(QVariantList &list, const QString &name, const QString &command);
    static void addHelpMenuItemDictionaryWithName(QVariantList &list, const QString &name, const QString &command);
    // Appended unless an entry for exactly that extension is there; that one
    // keeps its command.
    static void addExtensionSupportDictionaryWithExtension(QVariantList &list, const QString &extension,
                                                           const QString &command);
};
