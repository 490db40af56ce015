#include "platform/ScreenCapture.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>

bool ScreenCapture::startScreenshotAtPath(const QString &path)
{
    const QString display = qEnvironmentVariable("DISPLAY");
    if (display.isEmpty() || path.isEmpty())
        return false;
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The caller holds the name with an empty file until the picture replaces
    // it; a grabber that fails must not leave that empty file behind. The
    // path and the arguments reach the shell only as positional parameters.
    QProcess grabber;
    grabber.setProgram(QStringLiteral("/bin/sh"));
    grabber.setArguments(QStringList{QStringLiteral("-c"),
                                     QStringLiteral("path=$1; shift; ffmpeg \"$@\" || "
                                                    "{ [ -s \"$path\" ] || rm -f -- \"$path\"; }"),
                                     QStringLiteral("sh"), path}
                         + screenshotArguments(path, display));
    grabber.setStandardInputFile(QProcess::nullDevice());
    grabber.setStandardOutputFile(QProcess::nullDevice());
    grabber.setStandardErrorFile(QProcess::nullDevice());
    return grabber.startDetached();
}

QStringList ScreenCapture::screenshotArguments(const QString &path, const QString &display)
{
    // One frame of the whole screen; "-update 1" writes that one file, so a
    // "%" in the path is never read as a frame-number pattern; the file
    // appears whole, renamed from a temporary one; and "file:" keeps a path
    // that looks like a protocol from being read as one.
    return {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
            QStringLiteral("-nostdin"), QStringLiteral("-f"), QStringLiteral("x11grab"),
            QStringLiteral("-draw_mouse"), QStringLiteral("0"), QStringLiteral("-i"), display,
            QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-c:v"), QStringLiteral("png"),
            QStringLiteral("-f"), QStringLiteral("image2"), QStringLiteral("-update"), QStringLiteral("1"),
            QStringLiteral("-atomic_writing"), QStringLiteral("1"),
            QStringLiteral("-y"), QStringLiteral("file:") + path};
}
