#pragma once

#include <QCache>
#include <QImage>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariant>

#include <memory>

class DispatchQueue;
class NSMarrowgateClient;

// The catalogue entries' icons for the library's views: each is fetched once
// off the main thread, however many tiles ask for it meanwhile, and then held
// (up to a bound) so that a tile shown again has it at once. The views ask
// and follow iconReady; none of them fetches an icon itself.
class LibraryIconLoader : public QObject
{
    Q_OBJECT

public:
    // The icons of this catalogue client.
    explicit LibraryIconLoader(std::shared_ptr<NSMarrowgateClient> client, QObject *parent = nullptr);
    ~LibraryIconLoader() override;

    // The key an entry's icon is held and announced under: its catalogue id.
    static QString keyForEntry(const QVariant &appID);

    // The entry's icon when it is held; else a null image, and the icon is
    // fetched from `address` (unless it already is being), to be announced
    // by iconReady. Main thread.
    QImage iconForEntry(const QVariant &appID, const QString &address);
    // The held icon alone, never fetched; a null image when none is held.
    QImage heldIcon(const QString &key) const;
    // Whether an asked icon's fetch hasn't ended yet.
    bool isFetching() const { return !m_fetching.isEmpty(); }

    // Decodes the icons of these entries from the icon cache on disk, never
    // fetched, to be held for tiles not shown yet (the pages around the one
    // shown), so that a page turned to shows them at once. Only the last
    // call's entries are wanted: a pass still running skips the others.
    void decodeAhead(const QList<QVariant> &appIDs);
    // Whether icons are being decoded ahead now.
    bool isDecodingAhead() const { return m_decodingAhead > 0; }

signals:
    // The fetch of that key ended; a null icon when none could be had (the
    // next ask fetches again).
    void iconReady(const QString &key, const QImage &icon);

private:
    void take(const QString &key, const QImage &icon);

    // Held by the queues' work too, which the destructor waits for.
    const std::shared_ptr<NSMarrowgateClient> m_client;
    std::unique_ptr<DispatchQueue> m_queue;
    // Its own queue, so that a tile on screen never waits behind icons of a
    // page not shown.
    std::unique_ptr<DispatchQueue> m_aheadQueue;
    // Read by the queue's pass; set on the main thread.
    QMutex m_aheadMutex;
    QSet<QString> m_aheadWanted;
    int m_decodingAhead = 0;
    // Costs in kilobytes.
    QCache<QString, QImage> m_icons;
    QSet<QString> m_fetching;
};
