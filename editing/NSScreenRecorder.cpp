#include "editing/NSScreenRecorder.h"

#include "platform/Localization.h"
#include "platform/QRXAlert.h"
#include "platform/QRXFilePanel.h"
#include "platform/RegisteredHook.h"
#include "platform/SystemPaths.h"
#include "server/NSGoogleAnalytics.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>

#include <cmath>

namespace {

RegisteredHook<void(const QString &name)> soundPlayer{"NSScreenRecorder::setSoundPlayer"};

QString ffmpegProgram()
{
    return QStringLiteral("ffmpeg");
}

// The last lines ffmpeg wrote: its reason for stopping.
QString lastLines(const QByteArray &output)
{
    QStringList lines = QString::fromLocal8Bit(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    while (lines.size() > 3)
        lines.removeFirst();
    return lines.join(QLatin1Char(' ')).trimmed();
}

// The containers a recording can be saved in, by extension: QuickTime unless
// the name asks for MPEG-4. The save panel offers the first.
const QStringList kMovieExtensions = {QStringLiteral("mov"), QStringLiteral("mp4")};

QString containerForPath(const QString &path)
{
    return QFileInfo(path).suffix().compare(QLatin1String("mp4"), Qt::CaseInsensitive) == 0 ? QStringLiteral("mp4")
                                                                                           : QStringLiteral("mov");
}

} // namespace

NSScreenRecorder::NSScreenRecorder(QObject *parent) : QObject(parent) {}

NSScreenRecorder::~NSScreenRecorder()
{
    if (m_session) {
        // The movie stays playable when the program ends during a recording.
        m_session->disconnect(this);
        m_session->write("q");
        m_session->closeWriteChannel();
        if (!m_session->waitForFinished(5000))
            m_session->kill();
    }
}

NSScreenRecorder::SessionPreset NSScreenRecorder::presetForQualityText(const QString &text)
{
    if (text.startsWith(MGLocalized("Medium")))
        return SessionPresetMedium;
    if (text.startsWith(MGLocalized("High")))
        return SessionPresetHigh;
    return SessionPresetLow;
}

QSize NSScreenRecorder::frameSizeForPreset(SessionPreset preset)
{
    switch (preset) {
    case SessionPresetMedium:
        return {480, 300};
    case SessionPresetLow:
        return {192, 120};
    case SessionPresetHigh:
        break;
    }
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {0, 0};
    const double scale = screen->devicePixelRatio();
    return {int(std::trunc(screen->size().width() * scale)), int(std::trunc(screen->size().height() * scale))};
}

bool NSScreenRecorder::hasDefaultAudioSource()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!qEnvironmentVariableIsEmpty("PULSE_SERVER"))
        return true;
    return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/pulse/native"));
}

QStringList NSScreenRecorder::ffmpegArguments(const QString &path, const QString &display, SessionPreset quality,
                                              double fps, bool cursor, bool withAudio)
{
    QStringList arguments = {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                             QStringLiteral("-nostats"), QStringLiteral("-f"), QStringLiteral("x11grab"),
                             QStringLiteral("-draw_mouse"), cursor ? QStringLiteral("1") : QStringLiteral("0")};
    if (fps > 0)
        arguments << QStringLiteral("-framerate") << QString::number(int(fps));
    arguments << QStringLiteral("-i") << display;
    if (withAudio)
        arguments << QStringLiteral("-f") << QStringLiteral("pulse") << QStringLiteral("-i") << QStringLiteral("default");
    if (quality != SessionPresetHigh) {
        const QSize size = frameSizeForPreset(quality);
        arguments << QStringLiteral("-vf")
                  << QStringLiteral("scale=%1:%2").arg(size.width()).arg(size.height());
    }
    arguments << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-preset")
              << QStringLiteral("ultrafast") << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p");
    if (withAudio)
        arguments << QStringLiteral("-c:a") << QStringLiteral("aac");
    // The path is the output only: "-y" and "file:" keep a name that looks
    // like an option or a protocol from being read as one.
    arguments << QStringLiteral("-f") << containerForPath(path) << QStringLiteral("-y")
              << QStringLiteral("file:") + path;
    return arguments;
}

void NSScreenRecorder::screenRecorderAction(QAbstractButton *sender)
{
    if (m_isRecording) {
        m_isRecording = false;
        m_isRecordingWithKeyShortcut = false;
        if (sender)
            sender->setText(MGLocalized("Start Screen Recording"));
        finishRecord();
        return;
    }
    QRXFilePanelRequest request;
    request.kind = QRXFilePanelRequest::Save;
    request.title = MGLocalized("Save Video at...");
    request.directory = SystemPaths::moviesFolder() + QLatin1Char('/');
    // A fresh home has no videos folder; the panel would open anywhere.
    QDir().mkpath(request.directory);
    request.allowedFileTypes = kMovieExtensions;
    request.accessoryView = m_saveVideoView.data();
    const QString path = QRXFilePanel::runBackgroundThreadModalWithSavePanel(request);
    if (path.isEmpty())
        return;
    m_isRecording = true;
    m_isRecordingWithKeyShortcut = false;
    m_button = sender;
    if (sender)
        sender->setText(QStringLiteral("📽 %1").arg(MGLocalized("Stop Screen Recording")));
    const SessionPreset preset = presetForQualityText(m_qualityBox ? m_qualityBox->currentText() : QString());
    screenRecording(path, qEnvironmentVariable("DISPLAY"), preset, 0.0, m_recordMouse && m_recordMouse->isChecked());
}

void NSScreenRecorder::recordScreenWithDefaultOptionsAtPath(const QString &path)
{
    const bool wasRecording = m_isRecording;
    m_isRecording = !m_isRecording;
    m_isRecordingWithKeyShortcut = true;
    if (wasRecording) {
        playSystemSound(QStringLiteral("Frog"));
        finishRecord();
        return;
    }
    playSystemSound(QStringLiteral("Ping"));
    // A capture that couldn't start leaves the recorder idle: the next press
    // starts again instead of stopping nothing.
    if (!screenRecording(path, qEnvironmentVariable("DISPLAY"), SessionPresetHigh, 30.0, true))
        m_isRecording = false;
}

bool NSScreenRecorder::screenRecording(const QString &path, const QString &display, SessionPreset quality, double fps,
                                       bool cursor)
{
    // Nothing to grab without an X display: nothing is recorded and nothing shown.
    if (display.isEmpty() || m_session)
        return false;
    if (QFileInfo(path).isFile() || QFileInfo(path).isSymLink())
        QFile::remove(path);
    QDir().mkpath(QFileInfo(path).absolutePath());

    auto *session = new QProcess(this);
    session->setProgram(ffmpegProgram());
    session->setArguments(ffmpegArguments(path, display, quality, fps, cursor, hasDefaultAudioSource()));
    session->setProcessChannelMode(QProcess::SeparateChannels);
    session->setStandardOutputFile(QProcess::nullDevice());
    m_session = session;
    m_outputPath = path;
    connect(session, &QProcess::finished, this, [this, session, path](int exitCode, QProcess::ExitStatus status) {
        QString error;
        if (status != QProcess::NormalExit || exitCode != 0) {
            error = lastLines(session->readAllStandardError());
            if (error.isEmpty())
                error = MGLocalized("The recorder stopped with status %1.").arg(exitCode);
        }
        if (m_session == session)
            m_session = nullptr;
        session->deleteLater();
        captureOutputDidFinishRecording(path, error);
    });
    session->start();
    if (!session->waitForStarted()) {
        const QString reason = session->errorString();
        m_session = nullptr;
        session->disconnect(this);
        session->deleteLater();
        QRXAlert::showAlertOfType(AlertTypeError, MGLocalized("Error while trying to start screen recording: %1 - %2")
                                                      .arg(ffmpegProgram(), reason));
        return false;
    }
    return true;
}

void NSScreenRecorder::finishRecord()
{
    if (!m_session)
        return;
    // "q" makes ffmpeg write the movie's index and end, so the file plays.
    m_session->write("q");
    m_session->closeWriteChannel();
}

void NSScreenRecorder::captureOutputDidFinishRecording(const QString &path, const QString &error)
{
    if (!m_isRecordingWithKeyShortcut) {
        if (!error.isEmpty()) {
            QRXAlert::showAlertOfType(AlertTypeError,
                                      MGLocalized("Something went wrong while recording the video at %1: %2. Please, try "
                                                  "again. If the problem persists, contact us.")
                                          .arg(path, error));
            m_analytics.sendErrorDuringAction(error, QStringLiteral("App -> Screen recording error"));
        } else {
            QRXAlert::showAlertOfType(AlertTypeInformation, MGLocalized("The video was saved at %1").arg(path));
        }
    }
    // A capture that ended by itself leaves the recorder idle, so the next
    // request starts a new one instead of stopping nothing.
    if (!error.isEmpty() && m_isRecording) {
        m_isRecording = false;
        if (m_button)
            m_button->setText(MGLocalized("Start Screen Recording"));
    }
    emit recordingFinished(path, error);
}

void NSScreenRecorder::playSystemSound(const QString &name)
{
    if (const auto player = soundPlayer.get()) {
        (*player)(name);
        return;
    }
    const QString sound = QStringLiteral(":/sounds/%1.wav").arg(name);
    QFile source(sound);
    const QString copy = SystemPaths::cachesFolder(QStringLiteral("Marrowgate")) + QStringLiteral("/Sounds/")
                         + name + QStringLiteral(".wav");
    if (!QFileInfo::exists(copy)) {
        QDir().mkpath(QFileInfo(copy).absolutePath());
        if (!source.copy(copy))
            return;
    }
    for (const QString &player : {QStringLiteral("paplay"), QStringLiteral("aplay")}) {
        const QString program = QStandardPaths::findExecutable(player);
        if (!program.isEmpty()) {
            QProcess::startDetached(program, player == QLatin1String("aplay") ? QStringList{QStringLiteral("-q"), copy}
                                                                             : QStringList{copy});
            return;
        }
    }
}

void NSScreenRecorder::setSoundPlayer(std::function<void(const QString &)> player)
{
    soundPlayer.set(std::move(player));
}
