#include "platform/KeychainPasswordStore.h"

#include "platform/DispatchQueue.h"
#include "platform/Localization.h"

#include <QCoreApplication>

#include <qt6keychain/keychain.h>

namespace {

struct Outcome
{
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

// Starts one keychain job on the main thread and hands its outcome to
// `finished` there once it ends. The jobs are queued by the keychain library
// on the thread that starts them, so they all start there: a job started
// elsewhere could wait behind one whose end is never delivered.
void run(QKeychain::Job *(*makeJob)(const QString &, const QString &, const QString &), const QString &service,
         const QString &account, const QString &password, std::function<void(const Outcome &)> finished)
{
    if (!QCoreApplication::instance()) {
        finished({QKeychain::OtherError, MGLocalized("The keychain can only be used while the program runs."), {}});
        return;
    }
    DispatchQueue::dispatchBlockInMainQueue([makeJob, service, account, password, finished = std::move(finished)] {
        QKeychain::Job *job = makeJob(service, account, password);
        // Never a plain-text copy when the keychain can't be reached.
        job->setInsecureFallback(false);
        job->setAutoDelete(true);
        QObject::connect(job, &QKeychain::Job::finished, job, [finished](QKeychain::Job *done) {
            Outcome outcome;
            outcome.error = done->error();
            outcome.errorText = done->errorString();
            if (auto *read = qobject_cast<QKeychain::ReadPasswordJob *>(done))
                outcome.password = read->textData();
            // A job may end inside its start: the caller hears of it from
            // the main loop all the same.
            DispatchQueue::dispatchBlockInMainQueue([finished, outcome] { finished(outcome); });
        });
        job->start();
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

}

void KeychainPasswordStore::savePassword(const QString &password, const QString &service, const QString &account,
                                         SaveCompletion completionHandler)
{
    run(writeJob, service, account, password, [completionHandler](const Outcome &outcome) {
        if (completionHandler)
            completionHandler(outcome.error == QKeychain::NoError, describe(outcome));
    });
}

void KeychainPasswordStore::fetchPassword(const QString &service, const QString &account,
                                          FetchCompletion completionHandler)
{
    run(readJob, service, account, QString(), [completionHandler](const Outcome &outcome) {
        if (!completionHandler)
            return;
        if (outcome.error != QKeychain::NoError)
            completionHandler(std::nullopt, describe(outcome));
        else
            completionHandler(outcome.password, QString());
    });
}

void KeychainPasswordStore::deletePassword(const QString &service, const QString &account,
                                           DeleteCompletion completionHandler)
{
    run(deleteJob, service, account, QString(), [completionHandler](const Outcome &outcome) {
        if (!completionHandler)
            return;
        const bool deleted = outcome.error == QKeychain::NoError || outcome.error == QKeychain::EntryNotFound;
        completionHandler(deleted, deleted ? QString() : describe(outcome));
    });
}
