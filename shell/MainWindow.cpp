#include "shell/MainWindow.h"

#include "platform/AppInfo.h"

#include <QLabel>

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
{
    setWindowTitle(AppInfo::applicationName());
    resize(1024, 680);
    auto *placeholder = new QLabel(AppInfo::applicationName(), this);
    placeholder->setAlignment(Qt::AlignCenter);
    setCentralWidget(placeholder);
}
