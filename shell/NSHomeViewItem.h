#pragma once

#include <QRectF>
#include <QString>

// One block placed on the home tab: its type, name and contents, and its frame
// in grid units (x column, y row counted from the bottom, width, height).
class NSHomeViewItem
{
public:
    static NSHomeViewItem itemWithType(const QString &type, const QString &name, const QString &contents,
                                       const QRectF &frame);

    QString type() const { return m_type; }
    QString name() const { return m_name; }
    QString contents() const { return m_contents; }
    QRectF frame() const { return m_frame; }

private:
    QString m_type;
    QString m_name;
    QString m_contents;
    QRectF m_frame;
};
