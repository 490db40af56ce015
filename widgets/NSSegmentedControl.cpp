#include "widgets/NSSegmentedControl.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QToolButton>

NSSegmentedControl::NSSegmentedControl(const QStringList &labels, QWidget *parent)
    : QWidget(parent)
    , m_buttons(new QButtonGroup(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int index = 0; index < labels.size(); ++index) {
        auto *button = new QToolButton(this);
        button->setText(labels.at(index));
        button->setCheckable(true);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        m_buttons->addButton(button, index);
        layout->addWidget(button);
    }
    m_buttons->setExclusive(true);
    if (!labels.isEmpty())
        m_buttons->button(0)->setChecked(true);
    connect(m_buttons, &QButtonGroup::idClicked, this, &NSSegmentedControl::segmentActivated);
}

int NSSegmentedControl::segmentCount() const
{
    return int(m_buttons->buttons().size());
}

int NSSegmentedControl::selectedSegment() const
{
    return m_buttons->checkedId();
}

void NSSegmentedControl::setSelectedSegment(int segment)
{
    QAbstractButton *button = m_buttons->button(segment);
    if (button) {
        button->setChecked(true);
        return;
    }
    // An exclusive group keeps one button on: let go of it to select none.
    m_buttons->setExclusive(false);
    if (QAbstractButton *checked = m_buttons->checkedButton())
        checked->setChecked(false);
    m_buttons->setExclusive(true);
}

QString NSSegmentedControl::labelForSegment(int segment) const
{
    const QAbstractButton *button = m_buttons->button(segment);
    return button ? button->text() : QString();
}
