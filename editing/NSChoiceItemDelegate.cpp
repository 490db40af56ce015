#include "editing/NSChoiceItemDelegate.h"

#include <QComboBox>

NSChoiceItemDelegate::NSChoiceItemDelegate(const QStringList &choices, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_choices(choices)
{
}

QWidget *NSChoiceItemDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *comboBox = new QComboBox(parent);
    comboBox->addItems(m_choices);
    return comboBox;
}

void NSChoiceItemDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *comboBox = static_cast<QComboBox *>(editor);
    comboBox->setCurrentIndex(qMax(0, int(m_choices.indexOf(index.data(Qt::EditRole).toString()))));
}

void NSChoiceItemDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    model->setData(index, static_cast<QComboBox *>(editor)->currentText(), Qt::EditRole);
}
