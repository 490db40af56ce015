#include "platform/QRXFilePanel.h"

#include "platform/DispatchQueue.h"

#include "platform/RegisteredHook.h"

#include <QFileInfo>

namespace {

// The folder types that are one item on a Mac: applications and Boxer's games.
bool isBundleType(const QString &suffix)
{
    return suffix.compare(QLatin1String("app"), Qt::CaseInsensitive) == 0
        || suffix.compare(QLatin1String("boxer"), Qt::CaseInsensitive) == 0;
}

RegisteredHook<QStringList(const QRXFilePanelRequest &)> responder;
RegisteredHook<QStringList(const QRXFilePanelRequest &)> presenter{"QRXFilePanel::setPresenter"};

QStringList run(const QRXFilePanelRequest &request)
{
    return DispatchQueue::returnThreadSafeBlock<QStringList>([&]() -> QStringList {
        if (const auto respond = responder.get())
            return (*respond)(request);
        if (const auto present = presenter.get())
            return (*present)(request);
        return {};
    });
}

}

bool QRXFilePanel::allowsBundles(const QStringList &allowedFileTypes)
{
    for (const QString &type : allowedFileTypes) {
        if (isBundleType(type))
            return true;
    }
    return false;
}

bool QRXFilePanel::pathIsAllowed(const QRXFilePanelRequest &request, const QString &path)
{
    const QFileInfo info(path);
    const QString suffix = info.suffix();
    const bool typed = request.allowedFileTypes.isEmpty() || request.allowedFileTypes.contains(suffix, Qt::CaseInsensitive);
    // A bundle is chosen as an item, whatever it is on disk.
    const bool bundle = info.isDir() && isBundleType(suffix) && request.allowedFileTypes.contains(suffix, Qt::CaseInsensitive);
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

void QRXFilePanel::setResponder(Responder function)
{
    responder.set(std::move(function));
}

bool QRXFilePanel::hasResponder()
{
    return responder.get() != nullptr;
}

QRXFilePanel::ScopedResponder::ScopedResponder(Responder function) : m_previous(responder.get())
{
    responder.set(std::move(function));
}

QRXFilePanel::ScopedResponder::~ScopedResponder()
{
    responder.set(m_previous ? *m_previous : Responder{});
}

void QRXFilePanel::setPresenter(Presenter function)
{
    presenter.set(std::move(function));
}
