#pragma once

#include "widgets/NSButtonsMatrix.h"

// One check box per source of an entry.
class NSSourcesMatrix : public NSButtonsMatrix
{
    Q_OBJECT
public:
    explicit NSSourcesMatrix(QWidget *parent = nullptr);

    QStringList checkBoxesItems() const override { return m_sourcesList; }
    const QStringList &sourcesList() const { return m_sourcesList; }
    void setSourcesList(const QStringList &sources) { m_sourcesList = sources; }

private:
    QStringList m_sourcesList;
};
