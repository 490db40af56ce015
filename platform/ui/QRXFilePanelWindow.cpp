#include "platform/ui/QRXFilePanelWindow.h"

#include "platform/ui/QRXFileDialog.h"
#include "platform/ui/QRXModals.h"

#include <QApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QPointer>
#include <QScopeGuard>

#include <memory>

namespace {

QString nameFilter(const QStringList &types)
{
    if (types.isEmpty())
        return {};
    QStringList patterns;
    for (const QString &type : types)
        patterns << QStringLiteral("*.") + type;
    return patterns.join(QLatin1Char(' '));
}

// The dialog on the main thread. Bundles are folders here: a panel whose
// items may be folders lists files and takes those folders as items.
QStringList showDialog(const QRXFilePanelRequest &request, QWidget *parent)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return {};
    const QString caption = request.title.isEmpty() ? request.message : request.title;
    const bool foldersAmongFiles
        = request.kind == QRXFilePanelRequest::Open && QRXFileDialog::choosesFoldersAmongFiles(request);
    std::unique_ptr<QFileDialog> made = foldersAmongFiles
        ? std::make_unique<QRXFileDialog>(request, parent, caption, request.directory)
        : std::make_unique<QFileDialog>(parent, caption, request.directory);
    QFileDialog &dialog = *made;
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    if (request.kind == QRXFilePanelRequest::Save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        if (!request.allowedFileTypes.isEmpty())
            dialog.setDefaultSuffix(request.allowedFileTypes.first());
        dialog.selectFile(request.nameFieldValue);
    } else if (request.canChooseDirectories && !request.canChooseFiles) {
        dialog.setFileMode(QFileDialog::Directory);
    } else {
        if (!foldersAmongFiles)
            dialog.setFileMode(request.allowsMultipleSelection ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        if (!request.allowedFileTypes.isEmpty())
            dialog.setNameFilter(nameFilter(request.allowedFileTypes));
    }
    if (!request.message.isEmpty())
        dialog.setLabelText(QFileDialog::LookIn, request.message);
    // The accessory is the caller's: it leaves the dialog before the dialog
    // takes its children with it.
    QPointer<QWidget> accessory = qobject_cast<QWidget *>(request.accessoryView);
    const auto giveBack = qScopeGuard([&accessory] {
        if (accessory)
            accessory->setParent(nullptr);
    });
    if (auto *grid = qobject_cast<QGridLayout *>(dialog.layout()); accessory && grid)
        grid->addWidget(accessory, grid->rowCount(), 0, 1, grid->columnCount());
    for (;;) {
        if (dialog.exec() != QDialog::Accepted)
            return {};
        const QStringList chosen = dialog.selectedFiles();
        if (request.kind == QRXFilePanelRequest::Save)
            return chosen.mid(0, 1);
        bool allowed = !chosen.isEmpty();
        for (const QString &path : chosen)
            allowed = allowed && QRXFilePanel::pathIsAllowed(request, path);
        if (allowed)
            return request.allowsMultipleSelection ? chosen : chosen.mid(0, 1);
    }
}

}

QStringList QRXFilePanelWindow::present(const QRXFilePanelRequest &request)
{
    return showDialog(request, QRXModals::takeNextModalWindow());
}
