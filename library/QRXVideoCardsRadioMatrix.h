#pragma once

#include "platform/QRXVideoCardManager.h"
#include "shell/widgets/NSButtonsMatrix.h"

// A radio list of video cards, titled by their very descriptive names.
class QRXVideoCardsRadioMatrix : public NSRadioButtonsMatrix
{
public:
    explicit QRXVideoCardsRadioMatrix(const QList<QRXVideoCard> &cards, QWidget *parent = nullptr);

    QStringList checkBoxesItems() const override;
    bool orderCheckBoxesItems() const override { return false; }
    double checkBoxMinWidth() const override { return 360.0; }

private:
    QList<QRXVideoCard> m_cards;
};
