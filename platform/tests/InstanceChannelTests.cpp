#include "tests/support/ScopedVariable.h"
#include "tests/support/TestEnvironment.h"

#include "platform/AppInfo.h"
#include "platform/InstanceChannel.h"
#include "platform/InstanceChannelMessage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Reading = InstanceChannelMessage::Reading;

constexpr uid_t kOtherUser = 65534; // "nobody"

struct PeerRun
{
    bool ended = false;
    int exitCode = -1;
    QByteArray answer;
};

// A later start in a process of its own (instance-peer), as this user or
// as another one.
PeerRun runPeer(const QStringList &arguments, std::optional<uid_t> user = std::nullopt)
{
    PeerRun run;
    QProcess peer;
    if (user) {
        peer.setChildProcessModifier([uid = *user] {
            if (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0)
                ::_exit(70);
        });
    }
    peer.start(QStringLiteral(MG_INSTANCE_PEER), arguments);
    // The channel answers on this thread's events while the peer waits.
    run.ended = processEventsUntil([&] { return peer.state() == QProcess::NotRunning; }, 120000);
    if (!run.ended) {
        peer.kill();
        peer.waitForFinished();
        return run;
    }
    run.exitCode = peer.exitStatus() == QProcess::NormalExit ? peer.exitCode() : -1;
    run.answer = peer.readAllStandardOutput();
    return run;
}

int modeOf(const QString &path)
{
    struct stat info{};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

uid_t ownerOf(const QString &path)
{
    struct stat info{};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_uid : uid_t(-1);
}

// Listens as the running program does and keeps what every start handed over.
class RunningInstance
{
public:
    bool listen()
    {
        return channel.listen([this](const QStringList &arguments) { received.append(arguments); });
    }

    InstanceChannel channel;
    QList<QStringList> received;
};

TEST(InstanceChannelMessageTest, ReadsBackWhatAStartWrites)
{
    const QList<QStringList> cases = {
        {},
        {QStringLiteral("mgid://4242")},
        {QStringLiteral("/home/ada/Downloads/Some Game.wsi2"), QStringLiteral("mgid://5"), QString(), QStringLiteral("")},
        {QStringLiteral("Spiel – ✓ 🎮")},
        {QString(20000, QLatin1Char('x'))},
    };
    for (const QStringList &arguments : cases) {
        const QByteArray message = InstanceChannelMessage::encode(arguments);
        const InstanceChannelMessage::Result result = InstanceChannelMessage::decode(message + QByteArray("trailing"));
        EXPECT_EQ(result.reading, Reading::Complete) << arguments.join(QLatin1Char(' ')).left(80).toStdString();
        EXPECT_EQ(result.arguments, arguments);
        EXPECT_EQ(result.size, message.size());
        // Null and empty strings stay what they were.
        for (qsizetype i = 0; i < qMin(result.arguments.size(), arguments.size()); ++i)
            EXPECT_EQ(result.arguments.at(i).isNull(), arguments.at(i).isNull()) << i;
    }
    // What a start of an earlier version writes: QDataStream's string list.
    EXPECT_EQ(InstanceChannelMessage::encode({QStringLiteral("a"), QString()}).toHex(), QByteArray("00000002000000020061ffffffff"));
}

TEST(InstanceChannelMessageTest, AMessageIsReadOnlyAsFarAsItsBytesReach)
{
    struct Case
    {
        const char *hex;
        Reading reading;
    };
    const Case cases[] = {
        // not all there yet
        {"", Reading::Incomplete},
        {"000000", Reading::Incomplete},
        {"00000001", Reading::Incomplete},
        {"0000000100000002", Reading::Incomplete},
        {"000000010000000200", Reading::Incomplete},
        {"00000002000000020061", Reading::Incomplete},
        // as many strings as the largest message can hold, with none of them yet
        {"00003fff", Reading::Incomplete},
        // a count no message can hold
        {"7fffffff000000020061", Reading::Malformed},
        {"00004000", Reading::Malformed},
        {"ffffffff", Reading::Malformed},
        {"fffffffe00000000000000010000000200610000", Reading::Malformed},
        // a string longer than any message, or of half a character
        {"000000017fffffff", Reading::Malformed},
        {"00000001fffffffe", Reading::Malformed},
        {"000000010000fffc", Reading::Malformed},
        {"0000000100000001", Reading::Malformed},
        {"000000010000000300610062", Reading::Malformed},
        // the smallest whole messages
        {"00000000", Reading::Complete},
        {"00000001ffffffff", Reading::Complete},
        {"0000000100000000", Reading::Complete},
        {"000000010000000200610000", Reading::Complete},
    };
    for (const Case &c : cases) {
        const QByteArray bytes = QByteArray::fromHex(c.hex);
        const InstanceChannelMessage::Result result = InstanceChannelMessage::decode(bytes);
        EXPECT_EQ(result.reading, c.reading) << c.hex;
        if (result.reading != Reading::Complete) {
            EXPECT_TRUE(result.arguments.isEmpty()) << c.hex;
        }
        EXPECT_LE(result.size, bytes.size()) << c.hex;
    }
    EXPECT_EQ(InstanceChannelMessage::decode(QByteArray::fromHex("000000010000000200610000")).arguments,
              QStringList{QStringLiteral("a")});
}

TEST(InstanceChannelTest, AMessageCountingMoreThanItHoldsIsRefusedAndTheChannelStaysUp)
{
    RunningInstance instance;
    ASSERT_TRUE(instance.listen());

    // Ten bytes that claim two thousand million strings.
    const PeerRun bad = runPeer({QStringLiteral("raw"), QStringLiteral("7fffffff000000020061")});
    ASSERT_TRUE(bad.ended);
    EXPECT_EQ(bad.exitCode, 1) << bad.answer.toStdString();
    EXPECT_TRUE(bad.answer.isEmpty());
    EXPECT_TRUE(instance.channel.isListening());

    const PeerRun good = runPeer({QStringLiteral("send"), QStringLiteral("mgid://5")});
    ASSERT_TRUE(good.ended);
    EXPECT_EQ(good.exitCode, 0);
    ASSERT_TRUE(processEventsUntil([&] { return !instance.received.isEmpty(); }));
    EXPECT_EQ(instance.received, QList<QStringList>{{QStringLiteral("mgid://5")}});
}

TEST(InstanceChannelTest, WithoutARuntimeFolderTheChannelLivesInAFolderOfTheUsersOwn)
{
    ScopedVariable noRuntime("XDG_RUNTIME_DIR", ScopedVariable::unset);
    const bool isRoot = ::geteuid() == 0;

    enum class Before { Nothing, OwnFolderOpenToAll, OthersSocket, OthersFolder };
    struct Case
    {
        const char *what;
        Before before;
        bool usable;
    };
    const Case cases[] = {
        {"nothing there yet", Before::Nothing, true},
        {"a folder of this user's open to all", Before::OwnFolderOpenToAll, true},
        {"another user's socket at the folder's name", Before::OthersSocket, false},
        {"another user's folder with a socket inside", Before::OthersFolder, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.usable && !isRoot) {
            // Only root can leave something of another user's behind.
            continue;
        }
        const QString temp = TestEnvironment::makeScratchFolder(QStringLiteral("tmp"));
        ScopedVariable tempFolder("TMPDIR", QFile::encodeName(temp));
        const QString folder = temp + QLatin1Char('/') + AppInfo::bundleIdentifier() + QLatin1Char('-')
                               + QString::number(::geteuid());
        QLocalServer squatter;
        switch (c.before) {
        case Before::Nothing:
            break;
        case Before::OwnFolderOpenToAll:
            ASSERT_TRUE(QDir().mkpath(folder));
            ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
            break;
        case Before::OthersSocket:
            squatter.setSocketOptions(QLocalServer::WorldAccessOption);
            ASSERT_TRUE(squatter.listen(folder));
            ASSERT_EQ(::lchown(QFile::encodeName(folder).constData(), kOtherUser, kOtherUser), 0);
            break;
        case Before::OthersFolder:
            ASSERT_TRUE(QDir().mkpath(folder));
            ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
            squatter.setSocketOptions(QLocalServer::WorldAccessOption);
            ASSERT_TRUE(squatter.listen(folder + QLatin1Char('/') + AppInfo::bundleIdentifier() + QStringLiteral(".socket")));
            ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), kOtherUser, kOtherUser), 0);
            break;
        }

        RunningInstance instance;
        const PeerRun start = runPeer({QStringLiteral("send"), QStringLiteral("/home/ada/secret.wsi2")});
        ASSERT_TRUE(start.ended);
        if (c.usable) {
            EXPECT_EQ(start.exitCode, 1); // nothing is running yet
            ASSERT_TRUE(instance.listen());
            EXPECT_TRUE(InstanceChannel::channelName().startsWith(folder + QLatin1Char('/')))
                << InstanceChannel::channelName().toStdString();
            EXPECT_TRUE(QFileInfo(folder).isDir());
            EXPECT_EQ(modeOf(folder) & 0777, 0700);
            EXPECT_EQ(ownerOf(folder), ::geteuid());
            const PeerRun later = runPeer({QStringLiteral("send"), QStringLiteral("mgid://5")});
            ASSERT_TRUE(later.ended);
            EXPECT_EQ(later.exitCode, 0);
            ASSERT_TRUE(processEventsUntil([&] { return !instance.received.isEmpty(); }));
            EXPECT_EQ(instance.received, QList<QStringList>{{QStringLiteral("mgid://5")}});
        } else {
            // The later start hands nothing to the one who took the name, and
            // this start doesn't listen where that one can.
            EXPECT_EQ(start.exitCode, 1);
            EXPECT_FALSE(squatter.hasPendingConnections());
            EXPECT_TRUE(InstanceChannel::channelName().isEmpty());
            EXPECT_FALSE(instance.listen());
            EXPECT_EQ(ownerOf(folder), kOtherUser);
        }
        instance.channel.close();
        squatter.close();
    }
}

TEST(InstanceChannelTest, OnlyThisUsersStartsAreHeard)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "starting a peer as another user needs root";
    // A runtime folder and socket that other users can reach, as any route
    // to the socket would give them.
    QTemporaryDir runtime(QStringLiteral("/tmp/mg-instance-XXXXXX"));
    ASSERT_TRUE(runtime.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(runtime.path()).constData(), 0755), 0);
    ScopedVariable runtimeFolder("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));

    RunningInstance instance;
    ASSERT_TRUE(instance.listen());
    ASSERT_EQ(::chmod(QFile::encodeName(InstanceChannel::channelName()).constData(), 0777), 0);

    const PeerRun other = runPeer({QStringLiteral("send"), QStringLiteral("mgid://666")}, kOtherUser);
    ASSERT_TRUE(other.ended);
    EXPECT_EQ(other.exitCode, 1);
    const PeerRun own = runPeer({QStringLiteral("send"), QStringLiteral("mgid://5")});
    ASSERT_TRUE(own.ended);
    EXPECT_EQ(own.exitCode, 0);
    ASSERT_TRUE(processEventsUntil([&] { return !instance.received.isEmpty(); }));
    EXPECT_EQ(instance.received, QList<QStringList>{{QStringLiteral("mgid://5")}});
}

} // namespace
