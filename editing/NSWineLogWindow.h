#pragma once

#include <QWidget>

class NSWineLogView;
class QPushButton;

// The window that shows a Wine log, with the button that exports the log as
// it is shown. The program's own log window and each port page's debug
// window are one of these.
class NSWineLogWindow : public QWidget
{
    Q_OBJECT

public:
    explicit NSWineLogWindow(QWidget *parent = nullptr);

    NSWineLogView *logView() const { return m_logView; }
    QPushButton *exportButton() const { return m_exportButton; }

private:
    NSWineLogView *m_logView;
    QPushButton *m_exportButton;
};
