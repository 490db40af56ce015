#include "editing/NSWinetricksTextView.h"

#include <QFontDatabase>

NSWinetricksTextView::NSWinetricksTextView(QWidget *parent)
    : QRXTextFileView(parent)
{
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
}
