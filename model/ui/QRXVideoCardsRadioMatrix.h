#pragma once

#include "platform/QRXVideoCardManager.h"
#include "widgets/NSButtonsMatrix.h"

// The radio list of the computer's video cards that a driver drives, by
// their very descriptive names (sorted), the first one on; the columns fit
// the widest name.
class QRXVideoCardsRadioMatrix : public NSRadioButtonsMatrix
{
    Q_OBJECT

public:
    explicit QRXVideoCardsRadioMatrix(QWidget *parent = nullptr);
    // The list of the given cards in place of the computer's.
    explicit QRXVideoCardsRadioMatrix(const QList<QRXVideoCard> &cards, QWidget *parent = nullptr);

    // The cards as they were when the list was made.
    QList<QRXVideoCard> videoCards() const { return m_videoCards; }

    QStringList checkBoxesItems() const override;
    double checkBoxMinWidth() const override;

private:
    QList<QRXVideoCard> m_videoCards;
};
