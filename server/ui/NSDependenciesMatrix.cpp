#include "server/ui/NSDependenciesMatrix.h"

#include "platform/DispatchQueue.h"
#include "server/NSMarrowgateClient.h"

#include <QAbstractButton>

NSDependenciesMatrix::NSDependenciesMatrix(QWidget *parent)
    : NSButtonsMatrix(parent)
{
}

QStringList NSDependenciesMatrix::checkBoxesItems() const
{
    return NSMarrowgateClient::portsDependencyNames();
}

void NSDependenciesMatrix::unselectAll()
{
    setSelectedCheckBoxesWithItemsArray({});
}

void NSDependenciesMatrix::setSelectedCheckBoxes(const QStringList &names)
{
    reloadButtonsMatrix();
    setSelectedCheckBoxesWithItemsArray(names);
}

QStringList NSDependenciesMatrix::selectedCheckBoxes() const
{
    return selectedCheckBoxesItems();
}

quint64 NSDependenciesMatrix::intValue() const
{
    const QStringList checked = DispatchQueue::returnThreadSafeBlock<QStringList>([this] { return selectedCheckBoxes(); });
    return dependencyMaskOfNames(checked, NSMarrowgateClient::portsDependencyNames());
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
