#pragma once

#include <QRadioButton>

// A radio button that a click only ever turns on, as radio buttons do. With
// auto-exclusion off, its owner turns the others off itself, and so can also
// have all of a group's buttons off.
class NSRadioButton : public QRadioButton
{
    Q_OBJECT

public:
    explicit NSRadioButton(QWidget *parent = nullptr);
    explicit NSRadioButton(const QString &text, QWidget *parent = nullptr);

protected:
    void nextCheckState() override;
};
