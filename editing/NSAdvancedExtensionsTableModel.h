#pragma once

#include "editing/NSEditableTableModel.h"

#include <QVariantList>

// The document kinds a wrapper opens, each with the Windows command that
// opens one ("%1" the file). Sorted by extension when filled, added to or
// reset; an edit leaves the row in place.
class NSAdvancedExtensionsTableModel : public NSEditableTableModel
{
    Q_OBJECT
public:
    enum Column { ExtensionColumn = 0, CommandColumn = 1 };

    using NSEditableTableModel::NSEditableTableModel;

    static QString defaultCommand();
    static QStringList defaultExtensions();
    static QVariantMap extensionItemForType(const QString &extension);
    // A drive letter, a path whose last part has an extension, then
    // optionally a blank and arguments.
    static bool isAcceptableCommand(const QString &command);

    const QVariantList &extensions() const { return m_extensions; }
    void setExtensions(const QVariantList &extensions);
    void setDefaultExtensions();
    void reorderExtensionsTable();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

    int addItemAfterRow(int selectedRow) override;
    void removeItemsAtRows(const QList<int> &rows) override;

private:
    QVariantList m_extensions;
};
