#include "model/MGMutableArrayWrapperMenu.h"

#include "model/WrapperSettingsKeys.h"

#include <QVariantMap>

using namespace WrapperSettingsKeys;

void MGMutableArrayWrapperMenu::addMenuItemDictionaryOfMenu(QVariantList &list, const QString &menu,
                                                            const QString &name, const QString &command)
{
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list.at(i).toMap().value(menuItemName).toString() == name) {
            list.removeAt(i);
            break;
        }
    }
    list.append(QVariantMap{{menuItemType, menu}, {menuItemName, name}, {menuItemCommand, command}});
}

void MGMutableArrayWrapperMenu::addAppMenuItemDictionaryWithName(QVariantList &list, const QString &name,
                                                                 const QString &command)
{
    addMenuItemDictionaryOfMenu(list, appMenu, name, command);
}

void MGMutableArrayWrapperMenu::addHelpMenuItemDictionaryWithName(QVariantList &list, const QString &name,
                                                                  const QString &command)
{
    addMenuItemDictionaryOfMenu(list, helpMenu, name, command);
}

void MGMutableArrayWrapperMenu::addExtensionSupportDictionaryWithExtension(QVariantList &list,
                                                                           const QString &extension,
                                                                           const QString &command)
{
    for (const QVariant &entry : list) {
        if (entry.toMap().value(extensionName).toString() == extension)
            return;
    }
    list.append(QVariantMap{{extensionName, extension}, {extensionCommand, command}});
}
