#pragma once

#include "widgets/NSMGWebView.h"

// The web view of the home tab's HTML and web-page blocks: no background and
// no navigation bar, so the home tab's background shows through the page.
class HomeWebView : public NSMGWebView
{
    Q_OBJECT

public:
    explicit HomeWebView(QWidget *parent = nullptr);
};
