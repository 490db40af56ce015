#include "shell/HomeWebView.h"

HomeWebView::HomeWebView(QWidget *parent)
    : NSMGWebView(parent)
{
    setDrawsBackground(false);
    setHideNavigationBar(true);
}
