#include "platform/KeychainPasswordStore.h"

#include "platform/DispatchQueue.h"
#include "platform/Localization.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <qt6keychain/keychain.h>

namespace {

struct Outcome
{
    bool finished = false;
    QKeychain::Error error = QKeychain::NoError;
    QString errorText;
    QString password;
};

QString describe(const Outcome &outcome)
{
    switch (outcome.error) {
    case QKeychain::NoError:
        return {};
    case QKeychain::EntryNotFound:
        return MGLocalized("The keychain holds no such password.");
    case QKeychain::NoBackendAvailable:
        return MGLocalized("No keychain service is available.");
    case QKeychain::AccessDeniedByUser:
    case QKeychain::AccessDenied:
        return MGLocalized("The keychain refused access.");
    default:
        // The service's own words ("Could not connect: ...") say little alone.
        return outcome.errorText.isEmpty() ? MGLocalized("The keychain reported an unknown error.")
                                           : MGLocalized("The system keychain couldn't be used (%1).").arg(outcome.errorText);
    }
}

// Runs one keychain job to its end on the main thread. The jobs are queued by
// the keychain library on the thread that starts them, so they all start there:
// a job started elsewhere could wait behind one whose end is never delivered.
Outcome run(QKeychain::Job *(*makeJob)(const QString &, const QString &, const QString &),
            const QString &service, const QString &account, const QString &password)
{
    if (!QCoreApplication::instance())
        return {true, QKeychain::OtherError, MGLocalized("The keychain can only be used while the program runs."), {}};
    return DispatchQueue::returnThreadSafeBlock<Outcome>([&] {
        Outcome outcome;
        QEventLoop loop;
        QKeychain::Job *job = makeJob(service, account, password);
        // Never a plain-text copy when the keychain can't be reached.
        job->setInsecureFallback(false);
        job->setAutoDelete(true);
        QObject::connect(job, &QKeychain::Job::finished, &loop, [&outcome, &loop](QKeychain::Job *done) {
            outcome.finished = true;
            outcome.error = done->error();
            outcome.errorText = done->errorString();
            if (auto *read = qobject_cast<QKeychain::ReadPasswordJob *>(done))
                outcome.password = read->textData();
            loop.quit();
        });
        job->start();
        if (!outcome.finished)
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        return outcome;
    });
}

QKeychain::Job *writeJob(const QString &service, const QString &account, const QString &password)
{
    auto *job = new QKeychain::WritePasswordJob(service);
    job->setKey(account);
    job->setTextData(password);
    return job;
}

QKeychain::Job *readJob(const QString &service, const QString &account, const QString &)
{
    auto *job = new QKeychain::ReadPasswordJob(service);
    job->setKey(account);
    return job;
}

QKeychain::Job *deleteJob(const QString &service, const QString &account, const QString &)
{
    auto *job = new QKeychain::DeletePasswordJob(service);
    job->setKey(account);
    return job;
}

bool fail(const Outcome &outcome, QString *error)
{
    if (error)
        *error = describe(outcome);
    return false;
}

}

bool KeychainPasswordStore::savePassword(const QString &password, const QString &service, const QString &account,
                                         QString *error)
{
    const Outcome outcome = run(writeJob, service, account, password);
    return outcome.error == QKeychain::NoError ? true : fail(outcome, error);
}

std::optional<QString> KeychainPasswordStore::fetchPassword(const QString &service, const QString &account,
                                                            QString *error)
{
    const Outcome outcome = run(readJob, service, account, QString());
    if (outcome.error != QKeychain::NoError) {
        fail(outcome, error);
        return std::nullopt;
    }
    return outcome.password;
}

bool KeychainPasswordStore::deletePassword(const QString &service, const QString &account, QString *error)
{
    const Outcome outcome = run(deleteJob, service, account, QString());
    if (outcome.error == QKeychain::NoError || outcome.error == QKeychain::EntryNotFound)
        return true;
    return fail(outcome, error);
}
