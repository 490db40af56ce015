#pragma once

#include "widgets/NSButtonsMatrix.h"

#include <QVariantList>

#include <optional>

class NSMarrowgateClient;

// The check boxes of the dependencies a port installs (store clients and
// runtimes), one per entry of the dependency catalogue, sorted for display.
// The catalogue may have to be fetched: until it answers the matrix says
// "Loading…", then builds its boxes and turns on those asked for meanwhile.
class NSDependenciesMatrix : public NSButtonsMatrix
{
    Q_OBJECT

public:
    // The catalogue of this client.
    explicit NSDependenciesMatrix(NSMarrowgateClient &client, QWidget *parent = nullptr);

    // The catalogue is still being fetched.
    bool isLoading() const { return !m_catalogueNames.has_value(); }

    double checkBoxHeight() const override { return 20.0; }
    // The catalogue's names, in catalogue order; none while it loads.
    QStringList checkBoxesItems() const override;

    void unselectAll();
    // Rebuilds the boxes and turns on exactly those named in the list.
    void setSelectedCheckBoxes(const QStringList &names);
    // The titles of the boxes that are on, in the order of the boxes; while
    // the catalogue loads, the names last asked to be on.
    QStringList selectedCheckBoxes() const;

    // The dependency mask: the bit numbered by a dependency's index in the
    // catalogue is set when its box is on. Read on the main thread; any
    // thread may ask.
    quint64 intValue() const;

    // The mask of these checked names against the catalogue's names. A name
    // stands for its first place in the catalogue; a name the catalogue
    // lacks, and a place from 64 on, have no bit.
    static quint64 dependencyMaskOfNames(const QStringList &checkedNames, const QStringList &catalogueNames);
    // The bit of a catalogue place; 0 for a place outside 0 ... 63.
    static quint64 dependencyBitAtIndex(qsizetype index);

signals:
    // The catalogue has arrived and the boxes are built from it.
    void catalogueLoaded();

private:
    void takeCatalogue(const QVariantList &catalogue);

    std::optional<QStringList> m_catalogueNames;
    // What the owner asked to be on while the boxes couldn't be built yet.
    QStringList m_wanted;
};
