#include "platform/launcher/WineskinLauncher.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    // The executable's own path, links resolved: the working folder and the
    // name it was started by say nothing about which wrapper it belongs to.
    const QString wrapper = WineskinLauncher::wrapperPathForExecutable(QCoreApplication::applicationFilePath());
    WineskinLauncher launcher(wrapper);
    return launcher.run(QCoreApplication::arguments().mid(1));
}
