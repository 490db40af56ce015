#pragma once

#include "widgets/NSColoredBox.h"

class NSVotingStarPicker;

// The five-star vote picker as a box of its own.
class NSVotingBox : public NSColoredBox
{
    Q_OBJECT

public:
    explicit NSVotingBox(QWidget *parent = nullptr);

    NSVotingStarPicker *picker() const { return m_picker; }
    qint64 vote() const;

private:
    NSVotingStarPicker *m_picker;
};
