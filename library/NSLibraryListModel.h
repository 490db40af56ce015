#pragma once

#include <QAbstractListModel>
#include <QColor>
#include <QVariantList>
#include <QVariantMap>

#include <functional>

class NSAppsArray;

// The classic list's rows: the library model's filtered list, one name a
// row, coloured by what the catalogue says of the entry. The rows follow the
// library model's signals; reload() takes its list anew.
// Rows are dragged to a new place only within this model's own view.
class NSLibraryListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    static inline const QString rowsMimeType = QStringLiteral("application/x-marrowgate-library-rows");

    explicit NSLibraryListModel(QObject *parent = nullptr);

    void setAppsArray(const NSAppsArray *appsArray);
    // Takes the library model's list anew.
    void reload();
    bool isServerList() const { return m_tabType == 1; }
    // The record of a row; empty beyond the list.
    QVariantMap recordAtRow(int row) const;

    // A row's text: the name, "<no name>" without one, and a warning sign
    // before a local port that is no longer there.
    static QString rowText(const QVariantMap &record, bool serverList);
    // The first colour rule that holds of a catalogue entry; local rows and
    // entries no rule holds for are white.
    static QColor rowColor(const QVariantMap &record, bool serverList);

    // Whether a reorder may land now (the view knows the search text).
    void setReorderAllowed(std::function<bool()> allowed) { m_reorderAllowed = std::move(allowed); }
    // A row dragged from `from` to before position `to` (counted before it moved).
    void setRowMoved(std::function<void(int from, int to)> moved) { m_rowMoved = std::move(moved); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    Qt::DropActions supportedDragActions() const override;
    Qt::DropActions supportedDropActions() const override;
    bool canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                         const QModelIndex &parent) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;

private:
    void insertEntries(int first, int count);
    void removeEntries(int first, int count);
    void changeEntries(int first, int count);
    // The dragged rows, when the drag comes from this model.
    QList<int> ownDraggedRows(const QMimeData *data) const;

    const NSAppsArray *m_appsArray = nullptr;
    QVariantList m_rows;
    qint64 m_tabType = 0;
    std::function<bool()> m_reorderAllowed;
    std::function<void(int, int)> m_rowMoved;
};
