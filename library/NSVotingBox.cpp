#include "library/NSVotingBox.h"

#include "library/NSVotingStarPicker.h"

#include <QHBoxLayout>

NSVotingBox::NSVotingBox(QWidget *parent) : NSColoredBox(parent), m_picker(new NSVotingStarPicker(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(m_picker);
}

qint64 NSVotingBox::vote() const
{
    return m_picker->vote();
}
