#include "server/ui/NSDependenciesMatrix.h"

#include "platform/DispatchQueue.h"
#include "platform/Localization.h"
#include "server/NSMarrowgateClient.h"

#include <QAbstractButton>
#include <QPair>

NSDependenciesMatrix::NSDependenciesMatrix(NSMarrowgateClient &client, QWidget *parent)
    : NSButtonsMatrix(parent)
{
    // A catalogue the client has is there at once; the owner builds the boxes.
    if (const std::optional<QVariantList> loaded = client.loadedPortsDependencies()) {
        m_catalogueNames = NSMarrowgateClient::portsDependencyNamesOf(*loaded);
        return;
    }
    setPlaceholderText(MGLocalized("Loading…"));
    client.portsDependenciesThen(this, [this](const QVariantList &catalogue) { takeCatalogue(catalogue); });
}

void NSDependenciesMatrix::takeCatalogue(const QVariantList &catalogue)
{
    m_catalogueNames = NSMarrowgateClient::portsDependencyNamesOf(catalogue);
    setPlaceholderText(QString());
    reloadButtonsMatrix();
    setSelectedCheckBoxesWithItemsArray(m_wanted);
    emit catalogueLoaded();
}

QStringList NSDependenciesMatrix::checkBoxesItems() const
{
    return m_catalogueNames.value_or(QStringList());
}

void NSDependenciesMatrix::unselectAll()
{
    m_wanted.clear();
    setSelectedCheckBoxesWithItemsArray({});
}

void NSDependenciesMatrix::setSelectedCheckBoxes(const QStringList &names)
{
    m_wanted = names;
    reloadButtonsMatrix();
    setSelectedCheckBoxesWithItemsArray(names);
}

QStringList NSDependenciesMatrix::selectedCheckBoxes() const
{
    // Until the boxes are there, what they will show: a description saved
    // meanwhile keeps its dependencies.
    if (isLoading())
        return m_wanted;
    return selectedCheckBoxesItems();
}

quint64 NSDependenciesMatrix::intValue() const
{
    // The boxes and the catalogue they were built from, read together.
    const QPair<QStringList, QStringList> state = DispatchQueue::returnThreadSafeBlock<QPair<QStringList, QStringList>>(
        [this] { return qMakePair(selectedCheckBoxes(), checkBoxesItems()); });
    return dependencyMaskOfNames(state.first, state.second);
}

quint64 NSDependenciesMatrix::dependencyBitAtIndex(qsizetype index)
{
    if (index < 0 || index >= 64)
        return 0;
    return quint64(1) << index;
}

quint64 NSDependenciesMatrix::dependencyMaskOfNames(const QStringList &checkedNames, const QStringList &catalogueNames)
{
    quint64 mask = 0;
    // Bits are or-ed in, not added: two boxes of one name mark one place.
    for (const QString &name : checkedNames)
        mask |= dependencyBitAtIndex(catalogueNames.indexOf(name));
    return mask;
}
