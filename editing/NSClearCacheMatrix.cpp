#include "editing/NSClearCacheMatrix.h"

#include "editing/MGCacheCleaner.h"
#include "platform/Localization.h"

NSClearCacheMatrix::NSClearCacheMatrix(QWidget *parent) : NSButtonsMatrix(parent) {}

QStringList NSClearCacheMatrix::checkBoxesItems() const
{
    QStringList titles;
    for (const MGCacheCleaner::CacheFolder &folder : MGCacheCleaner::cacheFolders())
        titles.append(MGLocalized(folder.title));
    return titles;
}
