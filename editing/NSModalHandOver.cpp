#include "editing/NSModalHandOver.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>

int NSModalHandOver::runModalInPlaceOfCurrent(QDialog &child, const std::function<void()> &beforeHandBack)
{
    QPointer<QWidget> remembered = QApplication::activeModalWidget();
    if (remembered == &child)
        remembered = nullptr;
    // The remembered window's own modal loop stays below the child's, which
    // keeps it from input until the child is done; then it takes the focus.
    child.setWindowModality(Qt::ApplicationModal);
    child.show();
    child.raise();
    child.activateWindow();
    const int result = child.exec();
    if (beforeHandBack)
        beforeHandBack();
    if (remembered) {
        remembered->raise();
        remembered->activateWindow();
    }
    return result;
}
