#pragma once

#include "widgets/NSButtonsMatrix.h"

// The radio list of candidate run paths, sorted, the first one on, each
// column as wide as the widest path.
class NSPathsRadioMatrix : public NSRadioButtonsMatrix
{
    Q_OBJECT

public:
    explicit NSPathsRadioMatrix(QWidget *parent = nullptr);

    QStringList possiblePaths() const { return m_possiblePaths; }
    void setPossiblePaths(const QStringList &paths) { m_possiblePaths = paths; }

    QStringList checkBoxesItems() const override { return m_possiblePaths; }
    double checkBoxMinWidth() const override;

private:
    QStringList m_possiblePaths;
};
