#include "editing/NSWrapperDiffSettingsMatrix.h"

#include "editing/NSWrapperDiff.h"
#include "platform/Localization.h"

NSWrapperDiffSettingsMatrix::NSWrapperDiffSettingsMatrix(QWidget *parent) : NSButtonsMatrix(parent) {}

QStringList NSWrapperDiffSettingsMatrix::settingTitles()
{
    return {QString::fromLatin1(NSWrapperDiff::kIgnoreIrrelevantRegistries),
            QString::fromLatin1(NSWrapperDiff::kIgnoreFontsRegistries),
            QString::fromLatin1(NSWrapperDiff::kIgnoreExtensionsRegistries),
            QString::fromLatin1(NSWrapperDiff::kIgnoreLogFiles),
            QString::fromLatin1(NSWrapperDiff::kIgnoreShortcutFiles),
            QString::fromLatin1(NSWrapperDiff::kIgnoreInstallerRegistries),
            QString::fromLatin1(NSWrapperDiff::kCompareRegistriesOnly)};
}

QStringList NSWrapperDiffSettingsMatrix::checkBoxesItems() const
{
    QStringList titles;
    for (const QString &title : settingTitles())
        titles.append(MGLocalized(title));
    return titles;
}

QStringList NSWrapperDiffSettingsMatrix::defaultSelectedItems()
{
    return {MGLocalized(NSWrapperDiff::kIgnoreIrrelevantRegistries), MGLocalized(NSWrapperDiff::kIgnoreFontsRegistries),
            MGLocalized(NSWrapperDiff::kIgnoreExtensionsRegistries), MGLocalized(NSWrapperDiff::kIgnoreLogFiles),
            MGLocalized(NSWrapperDiff::kIgnoreShortcutFiles)};
}

QVariantMap NSWrapperDiffSettingsMatrix::settingsWithSelectedItems(const QStringList &selected)
{
    QVariantMap settings;
    for (const QString &title : settingTitles())
        settings.insert(MGLocalized(title), selected.contains(MGLocalized(title)) ? 1 : 0);
    return settings;
}
