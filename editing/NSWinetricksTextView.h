#pragma once

#include "platform/ui/QRXTextFileView.h"

// The winetricks log of a running installation, read again every second.
class NSWinetricksTextView : public QRXTextFileView
{
    Q_OBJECT

public:
    explicit NSWinetricksTextView(QWidget *parent = nullptr);
};
