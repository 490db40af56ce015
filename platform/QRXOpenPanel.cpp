#include "platform/QRXOpenPanel.h"

#include "platform/DispatchQueue.h"
#include "platform/QRXModals.h"

#include <QApplication>
#include <QFileDialog>
#include <QMutex>

#include <memory>

namespace {

QMutex responderMutex;
std::shared_ptr<QRXOpenPanel::Responder> currentResponder;

std::shared_ptr<QRXOpenPanel::Responder> responder()
{
    QMutexLocker locker(&responderMutex);
    return currentResponder;
}

std::optional<QStringList> showPanel(const QRXOpenPanel &panel)
{
    QFileDialog dialog(QRXModals::takeNextModalWindow(), panel.title, panel.directory);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Off a Mac a bundle is a plain folder, always browsed as one.
    Q_UNUSED(panel.treatsFilePackagesAsDirectories);
    if (panel.canChooseDirectories && !panel.canChooseFiles)
        dialog.setFileMode(QFileDialog::Directory);
    else
        dialog.setFileMode(panel.allowsMultipleSelection ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    if (!panel.allowedFileTypes.isEmpty()) {
        QStringList patterns;
        for (const QString &type : panel.allowedFileTypes)
            patterns.append(QStringLiteral("*.") + type);
        dialog.setNameFilter(patterns.join(QLatin1Char(' ')));
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles();
}

}

void QRXOpenPanel::setResponder(Responder responderFunction)
{
    QMutexLocker locker(&responderMutex);
    currentResponder = responderFunction ? std::make_shared<Responder>(std::move(responderFunction)) : nullptr;
}

std::optional<QStringList> QRXOpenPanel::runBackgroundThreadModalWithOpenPanel(const QRXOpenPanel &panel)
{
    return DispatchQueue::returnThreadSafeBlock<std::optional<QStringList>>([&]() -> std::optional<QStringList> {
        if (const auto respond = responder())
            return (*respond)(panel);
        // Without a window system there is no one to ask: the same as Cancel.
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            return std::nullopt;
        return showPanel(panel);
    });
}
