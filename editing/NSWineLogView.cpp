#include "editing/NSWineLogView.h"

#include <QFontDatabase>

NSWineLogView::NSWineLogView(QWidget *parent)
    : QRXTextFileView(parent)
{
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
}

void NSWineLogView::loadWineLogAtPath(const QString &path)
{
    loadTextFileAtPath(path, RefreshIntervalMs);
}
