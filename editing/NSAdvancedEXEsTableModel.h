#pragma once

#include "editing/NSEditableTableModel.h"

#include <QImage>
#include <QVariantList>

// The Windows programs a wrapper can start: main mark, icon, name, version
// and compatibility. One of them is the main EXE.
class NSAdvancedEXEsTableModel : public NSEditableTableModel
{
    Q_OBJECT
public:
    enum Column { MainColumn = 0, IconColumn = 1, NameColumn = 2, VersionColumn = 3, CompatibilityColumn = 4 };

    using NSEditableTableModel::NSEditableTableModel;

    // "Disabled", then the Windows versions the wrapper writer knows.
    static QStringList compatibilityValues();
    static QImage imageWithObject(const QVariant &object);
    static QVariantMap newExe();
    // A Windows path, quoted and followed by flags or not, or a Mac path;
    // each ending in a name with an extension.
    static bool isValidRunPath(const QString &path);

    const QVariantList &exes() const { return m_exes; }
    void setExes(const QVariantList &exes);
    QVariantMap exeAtRow(int row) const;
    void setExeAtRow(int row, const QVariantMap &exe);
    // Makes the EXE at `row` the only main one, unless it is main already
    // or has no main mark at all.
    void doubleAction(int row);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

    int addItemAfterRow(int selectedRow) override;
    void removeItemsAtRows(const QList<int> &rows) override;

private:
    QVariantList m_exes;
};
