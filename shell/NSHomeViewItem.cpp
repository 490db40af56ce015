#include "shell/NSHomeViewItem.h"

NSHomeViewItem NSHomeViewItem::itemWithType(const QString &type, const QString &name, const QString &contents,
                                            const QRectF &frame)
{
    NSHomeViewItem item;
    item.m_type = type;
    item.m_name = name;
    item.m_contents = contents;
    item.m_frame = frame;
    return item;
}
