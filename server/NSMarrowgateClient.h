#pragma once

#include "platform/Result.h"
#include "server/NSGoogleAnalytics.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class QObject;

// The client of the catalogue service. Calls are synchronous on the caller's
// thread, so the main thread asks only through the forms that never wait;
// what a client loads once it keeps for its life, and callers that ask while
// it is being fetched share that one fetch. The program makes one client for
// its run and hands it to what asks; a test makes its own, which forgets
// everything with it.
//
// Failed requests and the entries loaded are told to the analytics the
// client was made with, or that a static request is handed; without one,
// nowhere.
class NSMarrowgateClient
{
public:
    explicit NSMarrowgateClient(const NSGoogleAnalytics &analytics = NSGoogleAnalytics::silent());
    ~NSMarrowgateClient();
    NSMarrowgateClient(const NSMarrowgateClient &) = delete;
    NSMarrowgateClient &operator=(const NSMarrowgateClient &) = delete;

    // The dependency catalogue (DependencyRecord dictionaries, in catalogue
    // order): from the service, else its disk copy, else the copy shipped with
    // the program; empty when none of them reads.
    QVariantList portsDependencies();
    // What this client has loaded of the catalogue; nothing until a fetch has
    // ended. Never waits.
    std::optional<QVariantList> loadedPortsDependencies();
    // Gives the catalogue to `then` on the main thread while `receiver`
    // exists: at once when this client has loaded it, else when the fetch under
    // way (or a new one) answers. Never waits.
    void portsDependenciesThen(QObject *receiver, std::function<void(const QVariantList &)> then);
    std::optional<QVariantMap> portsDependencyOfName(const QString &name);
    // The names of the catalogue's records, in catalogue order.
    QStringList portsDependencyNames();
    static QStringList portsDependencyNamesOf(const QVariantList &catalogue);
    // The records of one source of the dependency catalogue: an array of
    // records that each have a name; nothing for anything else.
    static std::optional<QVariantList> portsDependenciesFromJsonData(const QByteArray &bytes);

    // The newest master wrapper's name ("Wineskin-2.9.1.1"), and its archive.
    QString newestWineskinWrapperVersion();
    QString urlForNewestWineskinWrapperVersion();
    // The master wrapper and the mirror's engine list come from the mirror.
    static bool useUnofficialWineskin();

    // Engine name -> archive address, merged from the mirror, the wrapper
    // tool's site and the service (a later source wins).
    QMap<QString, QString> wineskinEnginesAvailableForDownload();
    // What this client has loaded of that table; nothing until it is loaded.
    std::optional<QMap<QString, QString>> loadedWineskinEnginesAvailableForDownload();
    static QMap<QString, QString> wineskinEnginesAvailableForDownloadAtYorlenServer();
    static QMap<QString, QString> wineskinEnginesAvailableForDownloadAtWineskinWebsite();
    static QMap<QString, QString> wineskinEnginesAvailableForDownloadAtMarrowgateWebsite(const NSGoogleAnalytics &analytics);
    // Engine name -> archive address in `folder` for each line of an engine
    // list ("EngineList.txt").
    static QMap<QString, QString> engineTableFromListing(const QString &listing, const QString &folder);

    static QString newestEngineBaseVersion();
    static QString currentEngineBaseVersion();

    // The requirements document: "Marrowgate" and the key path joined by "::".
    // Fetched once per client at the first question; when that fetch fails
    // every requirement stays absent for the client's life and every gate passes.
    QVariant marrowgateRequirement(const QStringList &keyPath);
    static QString requirementKeyForKeyPath(const QStringList &keyPath);
    // NO when the program is older than the requirement, after telling the
    // user (the update dialog when `immediateUpdate`, else an alert).
    bool marrowgateVersionMeetsRequirement(const QStringList &keyPath, const QString &message,
                                                  bool immediateUpdate);
    static void showUpdateDialogWithMessage(const QString &message);
    // YES unless the running macOS is older than the requirement.
    bool macOsVersionMeetsRequirement(const QStringList &keyPath);
    // After a video card's facts could not be detected: offers the update, tells
    // a virtual machine apart, or offers to send the card's facts.
    bool marrowgateVersionMeetsVideoCardRequirementAlertWithMessage(const QString &message);
    static QString requirementsDocumentAddress();
    // The requirements document's dictionary; why not when the text is no
    // JSON object.
    static Result<QVariantMap> requirementsFromJsonData(const QByteArray &bytes);

    // Genre name -> genre id, kept by the client once a reply parsed; empty
    // while the service can't give it (asked again at the next call).
    QVariantMap appsGenres();
    // The catalogue list: its entries sorted by "name". When the service
    // fails or its reply is not an array of entries, why, in the system's
    // words.
    static Result<QVariantList> serverAppsList(const NSGoogleAnalytics &analytics);
    // The check and order of a catalogue list reply on its own: every element
    // must be an entry (an object with an "id" and a text "name").
    static Result<QVariantList> serverAppsListFromJsonData(const QByteArray &data);
    // What the user is told when the catalogue service can't be used: the
    // unset server, else the connection.
    static QString catalogueFailureText();
    // The connection's part of it alone, for what failed with a server set.
    static QString connectionFailureText();

    // One catalogue entry's full description (a CatalogueAppRecord), or nothing.
    static std::optional<QVariantMap> completeDictionaryForAppID(qint64 appID, const NSGoogleAnalytics &analytics);
    // The same entry's brief description.
    static std::optional<QVariantMap> simpleDictionaryForAppID(qint64 appID, const NSGoogleAnalytics &analytics);
    // "ATI/AMD", "Intel HD", "Intel Iris", "NVIDIA" -> a number each.
    static std::optional<QVariantMap> ratingsForAppID(qint64 appID, const NSGoogleAnalytics &analytics);
    // A ranking list ("latest", "popular", "highrated") for a video-card type.
    static std::optional<QVariantList> rankingOfType(const QString &type, int numberOfResults, const QString &forVideoCard,
                                                     const NSGoogleAnalytics &analytics);

    // An entry's icon, from the disk cache while it is fresh (two days), else
    // downloaded (three attempts) and cached. A null image when none can be
    // had. Blocks; never call it on the main thread.
    QImage serverIconForAppWithID(const QVariant &appID, const QString &atPath);
    // The same icon only from the disk cache while it is fresh, never
    // downloaded; a null image otherwise. Reads the disk: not on the main thread.
    QImage cachedServerIconForAppWithID(const QVariant &appID);
    // The folder of the cached icons, one "<id>.png" each.
    static QString iconCacheFolder();

    // The service address of a path under the catalogue server with its
    // query fields; null while no catalogue server is set.
    static QString pathForURLPath(const QString &urlPath, const QVariantMap &getValues);
    // A service reply parsed as JSON, of whatever kind; nothing when the fetch
    // fails (reported to analytics) or the reply does not parse.
    static std::optional<QVariant> appsListFromJsonLink(const QString &link, double timeout,
                                                        const NSGoogleAnalytics &analytics);
    static std::optional<QVariant> appsListFromURLPath(const QString &urlPath, const QVariantMap &getValues,
                                                       const NSGoogleAnalytics &analytics);
    // The address the installation downloads an entry's port description
    // from, for one download source; built, not fetched. Null while no
    // catalogue server is set.
    static QString downloadLinkForPortWithID(qint64 appID, const QString &source);

    static QString dependencyCachePath();
    static QString dependencyServiceAddress();

    // The tests' clock for the icon cache's age: a cached icon's creation
    // time can't be set back on every file system, so tests move "now"
    // instead. A null date is the real clock.
    void setCurrentDateForTesting(const QDateTime &date);

private:
    struct State;
    // Shared with the background work a call starts, which may outlive the client.
    std::shared_ptr<State> m_state;
};
