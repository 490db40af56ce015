#include "platform/KeychainPasswordStore.h"

#include "tests/support/KeychainAnswers.h"
#include "tests/support/TestEnvironment.h"

#include <QDirIterator>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <thread>

// These run against a real Secret Service that tests/support/with-keyring
// starts for them; without one they fail with the keychain's reason.

namespace {

const QString kService = QStringLiteral("Marrowgate Keychain Test");

// Whether any file under the folder holds the text in clear.
bool someFileHolds(const QString &folder, const QByteArray &text)
{
    QDirIterator files(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text))
            return true;
    }
    return false;
}

}

TEST(KeychainPasswordStore, SavesReplacesAndFetchesByServiceAndAccount)
{
    const QString password = QStringLiteral("pässwörd & \"quotes\" 🔑");
    const KeychainAnswers::Answer saved = KeychainAnswers::save(password, kService, QStringLiteral("alice"));
    ASSERT_TRUE(saved.ok) << "The Secret Service of the test session isn't usable: " << saved.error.toStdString();
    EXPECT_EQ(KeychainAnswers::password(kService, QStringLiteral("alice")), std::optional<QString>(password));

    // Another account and another service are other items.
    ASSERT_TRUE(KeychainAnswers::save(QStringLiteral("bob's"), kService, QStringLiteral("bob")).ok);
    ASSERT_TRUE(KeychainAnswers::save(QStringLiteral("elsewhere"), kService + QStringLiteral(" 2"), QStringLiteral("alice")).ok);
    EXPECT_EQ(KeychainAnswers::password(kService, QStringLiteral("alice")), std::optional<QString>(password));
    EXPECT_EQ(KeychainAnswers::password(kService, QStringLiteral("bob")), std::optional<QString>(QStringLiteral("bob's")));

    // Saving again replaces the password.
    ASSERT_TRUE(KeychainAnswers::save(QStringLiteral("new one"), kService, QStringLiteral("alice")).ok);
    EXPECT_EQ(KeychainAnswers::password(kService, QStringLiteral("alice")), std::optional<QString>(QStringLiteral("new one")));

    // Removed, and removing what isn't there is no failure.
    EXPECT_TRUE(KeychainAnswers::remove(kService, QStringLiteral("bob")).ok);
    EXPECT_EQ(KeychainAnswers::password(kService, QStringLiteral("bob")), std::nullopt);
    EXPECT_TRUE(KeychainAnswers::remove(kService, QStringLiteral("bob")).ok);

    // Never a copy in clear in the program's own files.
    EXPECT_FALSE(someFileHolds(TestEnvironment::current()->home(), "bob's"));
}

TEST(KeychainPasswordStore, AMissingItemIsNothingWithAReason)
{
    const KeychainAnswers::Answer fetched = KeychainAnswers::fetch(kService, QStringLiteral("nobody"));
    EXPECT_FALSE(fetched.password);
    EXPECT_EQ(fetched.error, QStringLiteral("The keychain holds no such password."));
}

// Asked from a queue, the keychain answers on the main thread, in order.
TEST(KeychainPasswordStore, UsableFromABackgroundThreadWhileTheMainThreadRuns)
{
    std::optional<QString> fetched;
    bool saved = false;
    bool savedOnTheMainThread = false;
    bool done = false;
    std::thread worker([&] {
        KeychainPasswordStore::savePassword(QStringLiteral("from a queue"), kService, QStringLiteral("worker"),
                                            [&](bool ok, const QString &) {
                                                saved = ok;
                                                savedOnTheMainThread = QThread::currentThread() == qApp->thread();
                                            });
        KeychainPasswordStore::fetchPassword(kService, QStringLiteral("worker"),
                                             [&](const std::optional<QString> &password, const QString &) {
                                                 fetched = password;
                                                 done = true;
                                             });
    });
    worker.join();
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, KeychainAnswers::kTimeoutMs));
    EXPECT_TRUE(saved);
    EXPECT_TRUE(savedOnTheMainThread);
    EXPECT_EQ(fetched, std::optional<QString>(QStringLiteral("from a queue")));
}
