#include "library/NSVotingStarPicker.h"

#include <QHBoxLayout>
#include <QPushButton>

NSVotingStarPicker::NSVotingStarPicker(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    for (size_t i = 0; i < m_stars.size(); ++i) {
        auto *star = new QPushButton(this);
        star->setFlat(true);
        star->setFixedSize(32, 32);
        QFont font = star->font();
        font.setPointSize(20);
        star->setFont(font);
        star->setObjectName(QStringLiteral("star%1").arg(i + 1));
        m_stars[i] = star;
        layout->addWidget(star);
    }
    putStar(m_stars[0]);
    connect(m_stars[0], &QPushButton::clicked, this, [this] { starOneClick(); });
    connect(m_stars[1], &QPushButton::clicked, this, [this] { starTwoClick(); });
    connect(m_stars[2], &QPushButton::clicked, this, [this] { starThreeClick(); });
    connect(m_stars[3], &QPushButton::clicked, this, [this] { starFourClick(); });
    connect(m_stars[4], &QPushButton::clicked, this, [this] { starFiveClick(); });
    starFourClick();
}

void NSVotingStarPicker::putStar(QAbstractButton *button)
{
    button->setText(QStringLiteral("\u2605"));
}

void NSVotingStarPicker::removeStar(QAbstractButton *button)
{
    button->setText(QStringLiteral(" "));
}

void NSVotingStarPicker::chooseVote(qint64 vote)
{
    // The first star keeps the star it was made with.
    for (qint64 star = 2; star <= 5; ++star) {
        if (star <= vote)
            putStar(m_stars[size_t(star - 1)]);
        else
            removeStar(m_stars[size_t(star - 1)]);
    }
    m_vote = vote;
    emit voteChanged(vote);
}

void NSVotingStarPicker::starOneClick(QObject *) { chooseVote(1); }
void NSVotingStarPicker::starTwoClick(QObject *) { chooseVote(2); }
void NSVotingStarPicker::starThreeClick(QObject *) { chooseVote(3); }
void NSVotingStarPicker::starFourClick(QObject *) { chooseVote(4); }
void NSVotingStarPicker::starFiveClick(QObject *) { chooseVote(5); }
