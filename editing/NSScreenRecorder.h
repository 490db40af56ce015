#pragma once

#include "server/NSGoogleAnalytics.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>

#include <functional>

class QProcess;

// Records the X display, with the default audio source when there is one,
// into a ".mov" file (or an MPEG-4 one, when its name ends in ".mp4") through
// ffmpeg's screen grabber. Started and stopped by
// the Tools tab's button (save panel and alerts) or by the recording hot key
// (fixed options and sound cues instead of dialogs). Main thread.
class NSScreenRecorder : public QObject
{
    Q_OBJECT

public:
    // The frame size of a recording: the screen's own, or scaled down.
    enum SessionPreset { SessionPresetHigh, SessionPresetMedium, SessionPresetLow };

    explicit NSScreenRecorder(QObject *parent = nullptr);
    ~NSScreenRecorder() override;

    QWidget *saveVideoView() const { return m_saveVideoView; }
    void setSaveVideoView(QWidget *view) { m_saveVideoView = view; }
    QComboBox *qualityBox() const { return m_qualityBox; }
    void setQualityBox(QComboBox *box) { m_qualityBox = box; }
    QCheckBox *recordMouse() const { return m_recordMouse; }
    void setRecordMouse(QCheckBox *box) { m_recordMouse = box; }
    // Where a failed recording is told; nowhere until handed.
    void setAnalytics(const NSGoogleAnalytics &analytics) { m_analytics = analytics; }

    bool isRecording() const { return m_isRecording; }
    bool isRecordingWithKeyShortcut() const { return m_isRecordingWithKeyShortcut; }

    // The Tools tab's button: asks where to save and starts, or stops.
    void screenRecorderAction(QAbstractButton *sender);
    // The hot key: starts with fixed options into the path, or stops.
    void recordScreenWithDefaultOptionsAtPath(const QString &path);
    // Starts a capture of the display into the file; fps 0 leaves the
    // grabber's own rate. Whether the capture started.
    bool screenRecording(const QString &path, const QString &display, SessionPreset quality, double fps, bool cursor);
    // Asks the running capture to end; the file is finished asynchronously.
    void finishRecord();

    // The preset a quality box text names.
    static SessionPreset presetForQualityText(const QString &text);
    // The frame size of a preset; the screen's own for High.
    static QSize frameSizeForPreset(SessionPreset preset);
    // The grabber's arguments for one recording.
    static QStringList ffmpegArguments(const QString &path, const QString &display, SessionPreset quality, double fps,
                                       bool cursor, bool withAudio);
    // Whether a sound server with a default source is running for this user.
    static bool hasDefaultAudioSource();

    // Plays one of the recorder's sounds ("Ping", "Frog") without waiting.
    static void playSystemSound(const QString &name);
    // Tests: hears the sounds instead of the speakers.
    static void setSoundPlayer(std::function<void(const QString &name)> player);

signals:
    // The movie is complete (or failed with `error`); emitted after the alerts.
    void recordingFinished(const QString &path, const QString &error);

private:
    void captureOutputDidFinishRecording(const QString &path, const QString &error);

    QPointer<QWidget> m_saveVideoView;
    QPointer<QComboBox> m_qualityBox;
    QPointer<QCheckBox> m_recordMouse;
    NSGoogleAnalytics m_analytics = NSGoogleAnalytics::silent();
    // The button that started the recording, retitled when the capture ends by itself.
    QPointer<QAbstractButton> m_button;
    QProcess *m_session = nullptr;
    QString m_outputPath;
    bool m_isRecording = false;
    bool m_isRecordingWithKeyShortcut = false;
};
