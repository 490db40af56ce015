#include "model/ui/QRXVideoCardsRadioMatrix.h"

QRXVideoCardsRadioMatrix::QRXVideoCardsRadioMatrix(QWidget *parent)
    : NSRadioButtonsMatrix(parent)
    , m_videoCards(QRXVideoCardManager::videoCardsWithKext())
{
}

QRXVideoCardsRadioMatrix::QRXVideoCardsRadioMatrix(const QList<QRXVideoCard> &cards, QWidget *parent)
    : NSRadioButtonsMatrix(parent)
    , m_videoCards(cards)
{
}

QStringList QRXVideoCardsRadioMatrix::checkBoxesItems() const
{
    QStringList names;
    for (const QRXVideoCard &card : m_videoCards)
        names.append(card.veryDescriptiveName());
    return names;
}

double QRXVideoCardsRadioMatrix::checkBoxMinWidth() const
{
    return widthFittingWidestTitle(checkBoxesItems());
}
