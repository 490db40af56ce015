#include "platform/DesktopIntegration.h"

#include "platform/AppInfo.h"
#include "platform/AtomicFile.h"
#include "platform/DispatchQueue.h"
#include "platform/QRXTask.h"
#include "platform/SystemPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// A desktop entry's Exec argument, quoted so that no character of the path
// is read as a field code or by a shell.
QString quotedExecArgument(const QString &path)
{
    QString quoted;
    for (const QChar c : path) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes only a changed file; true when the file holds the text afterwards.
bool writeIfChanged(const QString &path, const QString &text, bool *changed)
{
    const QByteArray bytes = text.toUtf8();
    if (fileBytes(path) == bytes)
        return true;
    QDir().mkpath(QFileInfo(path).absolutePath());
    *changed = true;
    return AtomicFile::writeData(path, bytes).ok();
}

// The tool's command, or none when the tool isn't installed.
QStringList commandIfInstalled(const QString &tool, const QString &folder)
{
    const QString program = QStandardPaths::findExecutable(tool);
    return program.isEmpty() ? QStringList() : QStringList{program, folder};
}

} // namespace

QString DesktopIntegration::desktopEntryPath()
{
    return SystemPaths::dataHome() + QStringLiteral("/applications/") + AppInfo::bundleIdentifier()
        + QStringLiteral(".desktop");
}

QString DesktopIntegration::mimePackagePath()
{
    return SystemPaths::dataHome() + QStringLiteral("/mime/packages/") + AppInfo::bundleIdentifier()
        + QStringLiteral(".xml");
}

QString DesktopIntegration::desktopEntryText(const QString &executablePath)
{
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=%1\n"
                          "Comment=Install, run and manage Windows games and applications\n"
                          "Exec=%2 %U\n"
                          "Terminal=false\n"
                          "Categories=Game;Utility;\n"
                          "MimeType=x-scheme-handler/mgid;application/x-marrowgate-wsi;application/x-marrowgate-wsi2;\n")
        .arg(AppInfo::applicationName(), quotedExecArgument(executablePath));
}

QString DesktopIntegration::mimePackageText()
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                          "  <mime-type type=\"application/x-marrowgate-wsi\">\n"
                          "    <comment>Port description</comment>\n"
                          "    <glob pattern=\"*.wsi\"/>\n"
                          "  </mime-type>\n"
                          "  <mime-type type=\"application/x-marrowgate-wsi2\">\n"
                          "    <comment>Port description</comment>\n"
                          "    <sub-class-of type=\"application/json\"/>\n"
                          "    <glob pattern=\"*.wsi2\"/>\n"
                          "  </mime-type>\n"
                          "</mime-info>\n");
}

bool DesktopIntegration::registerProgram(const QString &executablePath)
{
    bool entryChanged = false;
    bool typesChanged = false;
    const bool written = writeIfChanged(desktopEntryPath(), desktopEntryText(executablePath), &entryChanged)
        && writeIfChanged(mimePackagePath(), mimePackageText(), &typesChanged);
    QList<QStringList> commands;
    if (typesChanged)
        commands.append(commandIfInstalled(QStringLiteral("update-mime-database"), SystemPaths::dataHome() + QStringLiteral("/mime")));
    if (entryChanged)
        commands.append(commandIfInstalled(QStringLiteral("update-desktop-database"),
                                           SystemPaths::dataHome() + QStringLiteral("/applications")));
    commands.removeAll(QStringList());
    // The tools may take their time over a large database: the caller (the
    // start, on the main thread) doesn't wait for them.
    if (!commands.isEmpty())
        DispatchQueue::dispatchQueueWithName(DispatchQueue::queueLabel(QStringLiteral("updateDesktopDatabases")),
                                             DispatchQueue::PriorityBackground, false, [commands] {
            for (const QStringList &command : commands)
                QRXTask::run(command);
        });
    return written;
}
