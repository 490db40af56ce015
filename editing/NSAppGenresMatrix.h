#pragma once

#include "widgets/NSButtonsMatrix.h"

#include <QVariantMap>

#include <memory>

class NSMarrowgateClient;

// One check box per genre of the catalogue server. The genre list is fetched
// off the main thread; the boxes are built again when it arrives, keeping the
// ticks asked for before it did.
class NSAppGenresMatrix : public NSButtonsMatrix
{
    Q_OBJECT

public:
    // The genres of `client`'s catalogue.
    explicit NSAppGenresMatrix(std::shared_ptr<NSMarrowgateClient> client, QWidget *parent = nullptr);

    // The genre names of the last fetch that gave any.
    QStringList checkBoxesItems() const override { return m_genres.keys(); }

    // Asks the server for the genres unless they are known or being asked.
    void loadGenres();
    // For tests and callers that already hold the genre dictionary.
    void setGenres(const QVariantMap &genres);
    const QVariantMap &genres() const { return m_genres; }

    // Ticks exactly these genre names, now and once the list has arrived.
    void setSelectedGenres(const QStringList &names);

    // The ids of the ticked genres in the order of the boxes; a name the
    // dictionary lacks gives a null value.
    QVariantList selectedCheckBoxesGenresIndexes() const;

signals:
    void genresLoaded();

private:
    const std::shared_ptr<NSMarrowgateClient> m_catalogue;
    QVariantMap m_genres;
    QStringList m_wanted;
    bool m_loading = false;
};
