#include "platform/QRXFilePanel.h"

#include "platform/DispatchQueue.h"
#include "platform/QRXModals.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMutex>

#include <memory>

namespace {

QMutex responderMutex;
std::shared_ptr<QRXFilePanel::Responder> currentResponder;

std::shared_ptr<QRXFilePanel::Responder> responder()
{
    QMutexLocker locker(&responderMutex);
    return currentResponder;
}

bool isBundleType(const QStringList &types)
{
    return types.contains(QStringLiteral("app"), Qt::CaseInsensitive);
}

QString nameFilter(const QStringList &types)
{
    if (types.isEmpty())
        return {};
    QStringList patterns;
    for (const QString &type : types)
        patterns << QStringLiteral("*.") + type;
    return patterns.join(QLatin1Char(' '));
}

// The dialog on the main thread. Bundles are folders here, so a panel that
// picks ".app" items works in folder mode and checks the name afterwards.
QStringList showDialog(const QRXFilePanelRequest &request, QWidget *parent)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return {};
    QFileDialog dialog(parent, request.title.isEmpty() ? request.message : request.title, request.directory);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    const bool bundles = isBundleType(request.allowedFileTypes);
    if (request.kind == QRXFilePanelRequest::Save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        if (!request.allowedFileTypes.isEmpty())
            dialog.setDefaultSuffix(request.allowedFileTypes.first());
        dialog.selectFile(request.nameFieldValue);
    } else if (bundles || (request.canChooseDirectories && !request.canChooseFiles)) {
        dialog.setFileMode(QFileDialog::Directory);
    } else {
        dialog.setFileMode(request.allowsMultipleSelection ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        if (!request.allowedFileTypes.isEmpty())
            dialog.setNameFilter(nameFilter(request.allowedFileTypes));
    }
    if (!request.message.isEmpty())
        dialog.setLabelText(QFileDialog::LookIn, request.message);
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

QStringList run(const QRXFilePanelRequest &request)
{
    return DispatchQueue::returnThreadSafeBlock<QStringList>([&]() -> QStringList {
        QWidget *parent = QRXModals::takeNextModalWindow();
        if (const auto respond = responder())
            return (*respond)(request);
        return showDialog(request, parent);
    });
}

}

bool QRXFilePanel::pathIsAllowed(const QRXFilePanelRequest &request, const QString &path)
{
    const QFileInfo info(path);
    const QString suffix = info.suffix();
    const bool typed = request.allowedFileTypes.isEmpty() || request.allowedFileTypes.contains(suffix, Qt::CaseInsensitive);
    // A bundle is chosen as an item, whatever it is on disk.
    const bool bundle = info.isDir() && isBundleType(request.allowedFileTypes) && suffix.compare(QLatin1String("app"), Qt::CaseInsensitive) == 0;
    bool kindAllowed = false;
    if (bundle || (!info.isDir() && request.canChooseFiles))
        kindAllowed = typed;
    else if (info.isDir())
        kindAllowed = request.canChooseDirectories;
    if (!kindAllowed)
        return false;
    return !request.shouldEnablePath || request.shouldEnablePath(path);
}

QStringList QRXFilePanel::runBackgroundThreadModalWithOpenPanel(const QRXFilePanelRequest &request)
{
    QRXFilePanelRequest open = request;
    open.kind = QRXFilePanelRequest::Open;
    return run(open);
}

QString QRXFilePanel::runBackgroundThreadModalWithSavePanel(const QRXFilePanelRequest &request)
{
    QRXFilePanelRequest save = request;
    save.kind = QRXFilePanelRequest::Save;
    const QStringList chosen = run(save);
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return {};
    QString path = chosen.first();
    if (!request.allowedFileTypes.isEmpty()
        && !request.allowedFileTypes.contains(QFileInfo(path).suffix(), Qt::CaseInsensitive))
        path += QLatin1Char('.') + request.allowedFileTypes.first();
    return path;
}

void QRXFilePanel::setResponder(Responder responder)
{
    QMutexLocker locker(&responderMutex);
    currentResponder = responder ? std::make_shared<Responder>(std::move(responder)) : nullptr;
}
