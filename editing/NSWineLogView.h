#pragma once

#include "platform/ui/QRXTextFileView.h"

// The Wine log of a port: refreshed every second while a port runs.
class NSWineLogView : public QRXTextFileView
{
    Q_OBJECT

public:
    static constexpr int RefreshIntervalMs = 1000;

    explicit NSWineLogView(QWidget *parent = nullptr);

    void loadWineLogAtPath(const QString &path);
};
