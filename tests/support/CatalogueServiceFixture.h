#pragma once

#include "tests/support/FixtureHttpServer.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <memory>

// The catalogue service, answered by a fixture server from data the test
// sets. While it lives, `catalogueServerURL` points at the server's root and
// every service path is answered there:
//
//   /api/listApps1.0.php                  the entry list (setEntries)
//   /api/appGenres1.0.php                 the genre object (setGenres)
//   /api/appDescription1.0.php?id=N       an entry's description (setDescription);
//                                         with brief=true its brief form
//   /api/appRating1.0.php?game=N          an entry's ratings (setRatings, else
//                                         the description's "ratings")
//   /api/ranking1.0.php?type=T&num=N&card=C
//                                         the ranking of that type, at most N entries
//   /api/download.php?id=N&type=S         an entry's port description file (setPortFile)
//   /wsis/<creator>/<path>/Icon.png       an entry's icon (setIcon)
//   /winetricks/winetricks                the winetricks script (setWinetricksScript;
//                                         `winetricksScriptURL` points here)
//   /wineskin/winetricks/winetricks       the catalogue's mirror of that script
//   /api/mgRequirements.json              the requirements document (setRequirements;
//                                         until then the server's own replies)
//   /api/rateApp.php?app_id=..&app_rate=..&vc_type=..&vc_device_id=..&vc_vendor_id=..
//                                         a vote: a POST whose body's "user" and
//                                         "password" are a voter's (addVoter) and
//                                         whose query names an id, a rate of 1 to 5
//                                         and a card is answered "Success!",
//                                         anything else with a refusal text
//   /en/send_form_email.php               the mail form: a POST with a non-empty
//                                         "name", "email", "subject" and "comment"
//                                         is answered with the success marker,
//                                         anything else with the form's error
//                                         page; setMailFormFailurePage makes
//                                         every post fail with a page of the test's
//                                         own
//
// What the test hasn't set is answered 404. setRawReply answers any path with
// any reply (damaged, delayed, an error status) ahead of all the above. The
// server's own scripted replies (setReply) still answer the paths this
// fixture doesn't know, and its request log records every request, so a test
// counts requests with `server.requestsTo(...)`. Every setter may be called
// while requests are being served.
class CatalogueServiceFixture
{
public:
    static constexpr const char *kListPath = "/api/listApps1.0.php";
    static constexpr const char *kGenresPath = "/api/appGenres1.0.php";
    static constexpr const char *kDescriptionPath = "/api/appDescription1.0.php";
    static constexpr const char *kRatingPath = "/api/appRating1.0.php";
    static constexpr const char *kRankingPath = "/api/ranking1.0.php";
    static constexpr const char *kDownloadPath = "/api/download.php";
    static constexpr const char *kWinetricksPath = "/winetricks/winetricks";
    static constexpr const char *kWinetricksMirrorPath = "/wineskin/winetricks/winetricks";
    static constexpr const char *kRequirementsPath = "/api/mgRequirements.json";
    static constexpr const char *kMailFormPath = "/en/send_form_email.php";
    static constexpr const char *kRateAppPath = "/api/rateApp.php";
    static constexpr const char *kVoteSuccess = "Success!";
    static constexpr const char *kVoteWrongAccount = "Wrong username or password.";
    static constexpr const char *kVoteInvalid = "Invalid vote.";
    // What the mail form answers a post it takes, and the page it answers one
    // it refuses (a missing field) with.
    static constexpr const char *kMailFormSuccess = "<!-- Success -->\n<p>Thank you for contacting us.</p>";
    static QByteArray mailFormErrorPage(const QString &reason);
    // The script of Debian's winetricks package; empty when it isn't installed.
    static QByteArray debianWinetricksScript();

    // The server must have been started.
    explicit CatalogueServiceFixture(FixtureHttpServer &server);
    ~CatalogueServiceFixture();
    CatalogueServiceFixture(const CatalogueServiceFixture &) = delete;
    CatalogueServiceFixture &operator=(const CatalogueServiceFixture &) = delete;

    // One list entry as the service sends it.
    static QVariantMap listEntry(qint64 id, const QString &name, const QString &creator = QStringLiteral("porter"),
                                 const QString &path = {});
    // `count` list entries with ids from `firstID` on, named "Game <id>" (the
    // ids zero-padded to one width), highest id first, with every list key.
    static QVariantList generatedEntries(int count, qint64 firstID = 2);
    // A square icon of one colour as PNG bytes; `transparentRow` (>= 0) makes
    // that row fully transparent.
    static QByteArray iconPng(const QColor &color, int size = 32, int transparentRow = -1);

    void setEntries(const QVariantList &entries);
    void setGenres(const QVariantMap &genres);
    // The CatalogueAppRecord of an entry, and its brief form (the record
    // itself when none is given).
    void setDescription(qint64 id, const QVariantMap &record, const QVariantMap &brief = {});
    void setRatings(qint64 id, const QVariantMap &ratings);
    void setRanking(const QString &type, const QVariantList &entries);
    void setPortFile(qint64 id, const QByteArray &bytes);
    void setIcon(const QString &creator, const QString &path, const QByteArray &png);
    // Serves the script as the winetricks script and as its mirror copy.
    void setWinetricksScript(const QByteArray &script);
    // The requirements document, served as JSON.
    void setRequirements(const QVariantMap &document);
    // Every mail post fails with this HTML page (status 200, as the form's
    // own error pages come); an empty page restores the form's checks.
    void setMailFormFailurePage(const QByteArray &page);
    // The fields of every post the mail form received, in order.
    QList<QMap<QString, QString>> mailFormPosts() const;
    // An account whose votes are counted.
    void addVoter(const QString &user, const QString &password);
    // Every request to the vote address, in order.
    QList<FixtureHttpServer::Request> voteRequests() const;
    // Answers the path (as requested, without the query) with this reply.
    void setRawReply(const QByteArray &path, const FixtureHttpServer::Reply &reply);
    void removeRawReply(const QByteArray &path);

    // The address the program fetches an entry's icon from.
    QString iconAddress(const QString &creator, const QString &path) const;
    FixtureHttpServer &server() { return m_server; }

private:
    struct State;
    FixtureHttpServer &m_server;
    // Shared with the server's handler, which may still be answering on a
    // connection thread while this fixture goes away.
    std::shared_ptr<State> m_state;
};
