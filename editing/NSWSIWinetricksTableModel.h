#pragma once

#include "editing/NSEditableTableModel.h"

#include <QStringList>

// The installation steps of a port description: winetricks verbs, the
// "Install App" marker (always there, never removed) and engine changes,
// each with optional conditions after " | ". No add key: rows come from the
// table's buttons.
class NSWSIWinetricksTableModel : public NSEditableTableModel
{
    Q_OBJECT
public:
    static inline const QString installAppMarker = QStringLiteral("Install App");
    static inline const QString engineChangePrefix = QStringLiteral("Change Engine: ");
    static const QStringList &videoCardFamilies();

    using NSEditableTableModel::NSEditableTableModel;

    const QStringList &array() const { return m_winetricks; }
    void setArray(const QStringList &winetricks);
    static bool isEngineChange(const QString &entry) { return entry.startsWith(engineChangePrefix); }
    // The "VC:" condition of the checked families, in the families' order.
    static QString stringWithVideoCardFamilies(const QList<bool> &checked);
    // Which families an entry's condition names; all of them without one.
    static QList<bool> videoCardFamiliesOfEntry(const QString &entry);
    // The entry with its video-card condition set to the checked families
    // (none when all are checked).
    static QString entryWithVideoCardFamilies(const QString &entry, const QList<bool> &checked);

    int insertItemAfterRow(int selectedRow, const QString &entry);
    void replaceItemAtIndex(int first, int second);
    void setEntryAtRow(int row, const QString &entry);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

    bool canAddRows() const override { return false; }
    int addItemAfterRow(int selectedRow) override;
    void removeItemsAtRows(const QList<int> &rows) override;

private:
    QStringList m_winetricks;
};
