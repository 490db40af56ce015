#include "editing/NSAppGenresMatrix.h"

#include "platform/DispatchQueue.h"
#include "server/NSMarrowgateClient.h"

#include <QPointer>

NSAppGenresMatrix::NSAppGenresMatrix(std::shared_ptr<NSMarrowgateClient> client, QWidget *parent)
    : NSButtonsMatrix(parent)
    , m_catalogue(std::move(client))
{
}

void NSAppGenresMatrix::loadGenres()
{
    if (!m_genres.isEmpty() || m_loading)
        return;
    m_loading = true;
    QPointer<NSAppGenresMatrix> self(this);
    DispatchQueue::dispatchQueueWithName(DispatchQueue::queueLabel(QStringLiteral("loadAppGenres")),
                                         DispatchQueue::PriorityNormal, false, [self, catalogue = m_catalogue] {
        const QVariantMap genres = catalogue->appsGenres();
        DispatchQueue::dispatchBlockInMainQueue([self, genres] {
            if (!self)
                return;
            self->m_loading = false;
            if (!genres.isEmpty())
                self->setGenres(genres);
        });
    });
}

void NSAppGenresMatrix::setGenres(const QVariantMap &genres)
{
    m_genres = genres;
    reloadButtonsMatrix();
    setSelectedCheckBoxesWithItemsArray(m_wanted);
    emit genresLoaded();
}

void NSAppGenresMatrix::setSelectedGenres(const QStringList &names)
{
    m_wanted = names;
    setSelectedCheckBoxesWithItemsArray(names);
}

QVariantList NSAppGenresMatrix::selectedCheckBoxesGenresIndexes() const
{
    QVariantList ids;
    for (const QString &name : selectedCheckBoxesItems())
        ids << m_genres.value(name);
    return ids;
}
