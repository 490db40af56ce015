#pragma once

#include <QStringList>
#include <QStyledItemDelegate>

// A column edited by choosing one of its values from a pop-up list.
class NSChoiceItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    NSChoiceItemDelegate(const QStringList &choices, QObject *parent);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

private:
    QStringList m_choices;
};
