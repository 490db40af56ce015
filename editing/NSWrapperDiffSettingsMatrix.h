#pragma once

#include "widgets/NSButtonsMatrix.h"

#include <QStringList>
#include <QVariantMap>

// The check boxes of the comparison's settings alert.
class NSWrapperDiffSettingsMatrix : public NSButtonsMatrix
{
public:
    explicit NSWrapperDiffSettingsMatrix(QWidget *parent = nullptr);

    QStringList checkBoxesItems() const override;
    double checkBoxMinWidth() const override { return 200.0; }
    double checkBoxHeight() const override { return 20.0; }

    // The English titles, in their order.
    static QStringList settingTitles();
    // The titles that start switched on, localised.
    static QStringList defaultSelectedItems();
    // Every title at 0, the given localised titles at 1.
    static QVariantMap settingsWithSelectedItems(const QStringList &selected);
};
