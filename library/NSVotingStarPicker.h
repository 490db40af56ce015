#pragma once

#include <QWidget>

#include <array>

class QAbstractButton;
class QPushButton;

// Five stars, left to right, that choose a vote of 1 to 5. The first star is
// always filled; a click fills the stars up to the one clicked.
class NSVotingStarPicker : public QWidget
{
    Q_OBJECT

public:
    static constexpr qint64 DefaultVote = 4;

    explicit NSVotingStarPicker(QWidget *parent = nullptr);

    qint64 vote() const { return m_vote; }
    QPushButton *starAt(int index) const { return m_stars.at(size_t(index)); }

    void starOneClick(QObject *sender = nullptr);
    void starTwoClick(QObject *sender = nullptr);
    void starThreeClick(QObject *sender = nullptr);
    void starFourClick(QObject *sender = nullptr);
    void starFiveClick(QObject *sender = nullptr);

    // A filled star, or a blank where a star would be.
    static void putStar(QAbstractButton *button);
    static void removeStar(QAbstractButton *button);

signals:
    void voteChanged(qint64 vote);

private:
    void chooseVote(qint64 vote);

    std::array<QPushButton *, 5> m_stars{};
    qint64 m_vote = DefaultVote;
};
