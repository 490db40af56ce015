#pragma once

#include "editing/NSEditableTableModel.h"

#include <QVariantList>

// The Windows drives of a port description: kind, letter and place. Drive C
// is never removed, and a new drive takes the first letter out of C, D, E...
// order by position.
class NSAdvancedDrivesTableModel : public NSEditableTableModel
{
    Q_OBJECT
public:
    enum Column { KindColumn = 0, LetterColumn = 1, PlaceColumn = 2 };

    using NSEditableTableModel::NSEditableTableModel;

    const QVariantList &drives() const { return m_drives; }
    void setDrives(const QVariantList &drives);
    void setDefaultDrives();
    bool isDriveLetterInUse(const QString &letter) const;

    static QString driveTypeWithDriveTypeCode(const QString &code);
    static QString driveTypeCodeWithDriveType(const QString &shownName);
    static QStringList driveTypeNames();
    // Whether a drive may point there: "/" alone, an absolute path, ".." or a
    // path beginning with "../", or nothing.
    static bool isAcceptablePlace(const QString &place);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

    int addItemAfterRow(int selectedRow) override;
    void removeItemsAtRows(const QList<int> &rows) override;

private:
    QVariantList m_drives;
};
