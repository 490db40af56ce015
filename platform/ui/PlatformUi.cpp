#include "platform/ui/PlatformUi.h"

#include "platform/NSImageOthers.h"
#include "platform/ui/QRXAlertWindow.h"
#include "platform/ui/QRXFilePanelWindow.h"

#include <QApplication>
#include <QIcon>
#include <QStyle>

void PlatformUi::registerServices()
{
    QRXAlert::setPresenter(&QRXAlertWindow::present);
    QRXFilePanel::setPresenter(&QRXFilePanelWindow::present);
    NSImageOthers::setGenericIconFallback([](int side) -> QImage {
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            return {};
        const QIcon icon = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
        return icon.isNull() ? QImage() : icon.pixmap(QSize(side, side)).toImage();
    });
}
