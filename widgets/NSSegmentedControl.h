#pragma once

#include <QStringList>
#include <QWidget>

class QButtonGroup;

// A row of buttons of which exactly one is selected, such as the library's
// local/server switch and its layout switch. Choosing a segment by hand
// emits `segmentActivated`; selecting one in code emits nothing, so a
// controller can show its state without acting on it again.
class NSSegmentedControl : public QWidget
{
    Q_OBJECT

public:
    explicit NSSegmentedControl(const QStringList &labels, QWidget *parent = nullptr);

    int segmentCount() const;
    int selectedSegment() const;
    // An index outside the segments selects none.
    void setSelectedSegment(int segment);
    QString labelForSegment(int segment) const;

signals:
    void segmentActivated(int segment);

private:
    QButtonGroup *m_buttons;
};
