#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QLocalServer;

// How a second start of the program hands what it was given (documents,
// links) to the instance already running, which then raises its window:
// a local socket that only this user can reach.
class InstanceChannel : public QObject
{
    Q_OBJECT

public:
    explicit InstanceChannel(QObject *parent = nullptr);
    ~InstanceChannel() override;

    // The socket's name for this user and program: in the session's runtime
    // folder, else in a folder of the user's own in the temporary folder
    // (made if needed); empty when that folder is someone else's.
    static QString channelName();
    // Hands the arguments to a running instance; NO when none answers.
    static bool sendToRunningInstance(const QStringList &arguments, int timeoutMs = 1000);

    // Listens for later starts; each start's arguments reach the handler on
    // the main thread, queued after the read that brought them, one start
    // after another, and only from this user's processes. NO when the
    // channel can't be opened. A message that can't be a start's arguments
    // is refused and the channel stays open.
    bool listen(std::function<void(const QStringList &arguments)> handler);
    void close();
    bool isListening() const;

private:
    QLocalServer *m_server = nullptr;
    std::function<void(const QStringList &)> m_handler;
};
