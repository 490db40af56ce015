#include "library/QRXVideoCardsRadioMatrix.h"

QRXVideoCardsRadioMatrix::QRXVideoCardsRadioMatrix(const QList<QRXVideoCard> &cards, QWidget *parent)
    : NSRadioButtonsMatrix(parent), m_cards(cards)
{
}

QStringList QRXVideoCardsRadioMatrix::checkBoxesItems() const
{
    QStringList names;
    for (const QRXVideoCard &card : m_cards)
        names.append(card.veryDescriptiveName());
    return names;
}
