#include "editing/NSPartitionRipper.h"

#include "platform/DispatchQueue.h"
#include "platform/Localization.h"
#include "platform/QRXAlert.h"
#include "platform/QRXFilePanel.h"
#include "platform/QRXTask.h"
#include "platform/RegisteredHook.h"
#include "platform/SystemPaths.h"
#include "widgets/NSProgressView.h"

#include <QComboBox>
#include <QFile>
#include <QIcon>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

RegisteredHook<QString()> deviceFolderOverride{"NSPartitionRipper::setDeviceFolder"};
RegisteredHook<bool(const QString &identifier)> listedDiscCheck{"NSPartitionRipper::setListedDiscCheck"};

QString deviceFolder()
{
    const auto folder = deviceFolderOverride.get();
    return folder ? (*folder)() : QStringLiteral("/dev");
}

QString displayName(const QString &name, const QString &identifier)
{
    return QStringLiteral("%1 (%2)").arg(name, identifier);
}

// The name a partition shows: its file system's label, else its own name.
QString partitionName(const QJsonObject &partition)
{
    const QString label = partition.value(QStringLiteral("label")).toString().trimmed();
    return label.isEmpty() ? partition.value(QStringLiteral("partlabel")).toString().trimmed() : label;
}

// A disc's name as the name of one file: a label may hold a "/" (which would
// make the name a path) or a control character.
QString fileNameForDiscName(const QString &name, const QString &identifier)
{
    QString fileName = name;
    for (QChar &c : fileName) {
        if (c == QLatin1Char('/'))
            c = QLatin1Char('-');
        else if (c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
    }
    fileName = fileName.trimmed();
    return fileName.isEmpty() || fileName == QLatin1String(".") || fileName == QLatin1String("..") ? identifier : fileName;
}

// A block device's or a file's size, by seeking to its end.
qint64 sizeOfDevice(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    const off_t end = ::lseek(fd, 0, SEEK_END);
    ::close(fd);
    return end > 0 ? qint64(end) : 0;
}

} // namespace

bool NSPartitionRipper::isPlainDeviceName(const QString &identifier)
{
    // Anchored whole: "$" alone would let a final line break through.
    static const QRegularExpression plain(QRegularExpression::anchoredPattern(QStringLiteral("[a-z0-9]+")));
    return plain.match(identifier).hasMatch();
}

QMap<QString, QString> NSPartitionRipper::rippableDiscsFromLsblkJson(const QByteArray &json, const TableTypeProbe &probe)
{
    QMap<QString, QString> discs;
    const QJsonArray devices = QJsonDocument::fromJson(json).object().value(QStringLiteral("blockdevices")).toArray();
    for (const QJsonValue &value : devices) {
        const QJsonObject device = value.toObject();
        const QString identifier = device.value(QStringLiteral("name")).toString();
        if (!isPlainDeviceName(identifier))
            continue;
        const QJsonValue tableType = device.value(QStringLiteral("pttype"));
        const QString type = tableType.isString() || !probe ? tableType.toString() : probe(identifier);
        if (type != QLatin1String("mac"))
            continue;
        QString name = MGLocalized("No name");
        for (const QJsonValue &child : device.value(QStringLiteral("children")).toArray()) {
            const QString partition = partitionName(child.toObject());
            if (!partition.isEmpty())
                name = partition;
        }
        discs.insert(identifier, displayName(name, identifier));
    }
    return discs;
}

QMap<QString, QString> NSPartitionRipper::rippableDiscsList()
{
    const QRXTaskResult listing = QRXTask::run(
        {QStringLiteral("lsblk"), QStringLiteral("--json"), QStringLiteral("-o"),
         QStringLiteral("NAME,PTTYPE,TYPE,SIZE,LABEL,PARTLABEL")});
    if (!listing.succeeded())
        return {};
    return rippableDiscsFromLsblkJson(listing.output.toUtf8(), probedPartitionTableType);
}

QString NSPartitionRipper::probedPartitionTableType(const QString &identifier)
{
    if (!isPlainDeviceName(identifier))
        return {};
    const QRXTaskResult probe = QRXTask::run({QStringLiteral("blkid"), QStringLiteral("-p"), QStringLiteral("-o"),
                                              QStringLiteral("value"), QStringLiteral("-s"), QStringLiteral("PTTYPE"),
                                              QStringLiteral("/dev/") + identifier});
    return probe.succeeded() ? probe.output.trimmed() : QString();
}

bool NSPartitionRipper::isListedDisc(const QString &identifier)
{
    if (!isPlainDeviceName(identifier))
        return false;
    if (const auto check = listedDiscCheck.get())
        return (*check)(identifier);
    struct stat status {};
    const QByteArray device = QFile::encodeName(QStringLiteral("/dev/") + identifier);
    return rippableDiscsList().contains(identifier) && ::stat(device.constData(), &status) == 0
           && S_ISBLK(status.st_mode);
}

Result<void> NSPartitionRipper::copyDevice(const QString &devicePath, const QString &imagePath,
                                           const std::function<void(qint64, qint64)> &progress)
{
    const auto fail = [](const QString &reason) { return Result<void>(Failure(reason)); };
    // The image appears under its name only once it is whole.
    const QString partial = imagePath + QStringLiteral(".partial");
    QFile::remove(partial);
    const qint64 total = sizeOfDevice(devicePath);
    QProcess dd;
    dd.setProcessChannelMode(QProcess::MergedChannels);
    dd.start(QStringLiteral("dd"), {QStringLiteral("if=") + devicePath, QStringLiteral("of=") + partial});
    if (!dd.waitForStarted())
        return fail(dd.errorString());
    while (!dd.waitForFinished(250)) {
        if (progress)
            progress(QFileInfo(partial).size(), total);
    }
    const QString output = QString::fromLocal8Bit(dd.readAll()).trimmed();
    if (dd.exitStatus() != QProcess::NormalExit || dd.exitCode() != 0) {
        QFile::remove(partial);
        return fail(output.isEmpty() ? dd.errorString() : output);
    }
    if (::rename(QFile::encodeName(partial).constData(), QFile::encodeName(imagePath).constData()) != 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(partial);
        return fail(reason);
    }
    if (progress)
        progress(total, total);
    return {};
}

void NSPartitionRipper::ripWindowsPartition()
{
    const QMap<QString, QString> discs = rippableDiscsList();
    if (discs.isEmpty()) {
        QRXAlert::showAlertOfType(AlertTypeWarning, MGLocalized("Please, insert a disc first and then press that button."));
        return;
    }
    QString chosen = discs.first();
    const int answer = QRXAlert::runThreadSafeModalWithAlert([&](QRXModalAlert &alert) {
        alert.setMessageText(MGLocalized("Rip Windows Partition of Disc"));
        alert.setInformativeText(MGLocalized("From which disc do you want to copy the Windows partition?"));
        alert.addButtonWithTitle(MGLocalized("OK"));
        alert.addButtonWithTitle(MGLocalized("Cancel"));
        alert.setIcon(QIcon::fromTheme(QStringLiteral("media-optical")).pixmap(64).toImage());
        auto *box = new QComboBox;
        box->setFixedSize(260, 24);
        box->setEditable(false);
        box->addItems(discs.values());
        box->setCurrentIndex(0);
        // The alert drops the box when answered: its choice is followed as it changes.
        QObject::connect(box, &QComboBox::currentTextChanged, box, [&chosen](const QString &text) { chosen = text; });
        alert.setAccessoryView(box);
    });
    if (answer != ModalResponseFirstButton)
        return;
    const QString identifier = discs.key(chosen);
    if (!identifier.isEmpty())
        ripDiscWithID(identifier, chosen);
}

void NSPartitionRipper::ripDiscWithID(const QString &identifier, const QString &name)
{
    // The name came from a listing: it reaches dd only as a listed disc.
    if (!isListedDisc(identifier)) {
        QRXAlert::showAlertOfType(AlertTypeError, MGLocalized("The disc %1 can't be copied: it isn't an inserted disc.")
                                                      .arg(identifier));
        return;
    }
    QRXFilePanelRequest request;
    request.kind = QRXFilePanelRequest::Save;
    request.title = MGLocalized("Save ISO at...");
    request.directory = SystemPaths::homeFolder();
    request.nameFieldValue = fileNameForDiscName(name, identifier);
    request.allowedFileTypes = {QStringLiteral("iso")};
    const QString imagePath = QRXFilePanel::runBackgroundThreadModalWithSavePanel(request);
    if (imagePath.isEmpty())
        return;

    NSProgressView *panel = NSProgressView::sharedInstance();
    if (panel) {
        panel->setMessage(MGLocalized("Exporting partition as ISO file..."), ProgressPriorityPartitionRipper);
        panel->showWithPriority(ProgressPriorityPartitionRipper);
    }
    const QString devicePath = deviceFolder() + QLatin1Char('/') + identifier;
    DispatchQueue::dispatchQueueWithName(DispatchQueue::queueLabel(QStringLiteral("ripWindowsPartition")), 0, false,
                                         [devicePath, imagePath] {
        NSProgressView *progressPanel = NSProgressView::sharedInstance();
        const Result<void> copied = copyDevice(devicePath, imagePath, [progressPanel](qint64 done, qint64 total) {
            if (progressPanel && total > 0)
                progressPanel->setCurrentValue(qMin<qint64>(NSProgressView::BarMaxValue,
                                                            done * qint64(NSProgressView::BarMaxValue) / total),
                                               ProgressPriorityPartitionRipper);
        });
        DispatchQueue::dispatchBlockInMainQueue([copied, imagePath] {
            if (NSProgressView *closing = NSProgressView::sharedInstance())
                closing->closeWithPriority(ProgressPriorityPartitionRipper);
            if (!copied) {
                QRXAlert::showAlertOfType(AlertTypeError, MGLocalized("The disc couldn't be copied into %1: %2")
                                                              .arg(imagePath, copied.message()));
            }
        });
    });
}

void NSPartitionRipper::setDeviceFolder(const QString &folder)
{
    deviceFolderOverride.set(folder.isEmpty() ? RegisteredHook<QString()>::Function() : [folder] { return folder; });
}

void NSPartitionRipper::setListedDiscCheck(std::function<bool(const QString &)> check)
{
    listedDiscCheck.set(std::move(check));
}
