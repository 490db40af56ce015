#pragma once

#include "model/NSWineskinEngine.h"
#include "model/NSWineskinPortData.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

class NSMarrowgateClient;

// "New Custom Port with Helper...": a chain of plain questions that chooses,
// for a program the catalogue doesn't know, the Wine engine, the graphics
// driver, a store client and the main EXE, and builds a blank port
// description from the answers. Any answer that ends the chain leaves
// nothing behind. The questions are modal alerts, so the chain blocks its
// thread: it reads the engine list and the dependency catalogue, which may
// ask the catalogue server, so it never runs on the main thread.
class CustomPortHelper
{
public:
    static inline const QString helperTitle = QStringLiteral("New Custom Port Helper");
    // The store clients offered, in the order shown; the last option of the
    // store question is the localised "No DRMs".
    static QStringList storeClients();
    static QString noDrmsOption();

    // Asks every question; the description made from the answers, or nothing
    // when an answer ended the chain (its message already shown).
    static std::optional<NSWineskinPortData> portDataFromAnswers(NSMarrowgateClient &catalogue);

    // The engines of that list that can run a program of that bitness (32,
    // 64 or 16), in the list's order.
    static QList<NSWineskinEngine> enginesForBitness(const QList<NSWineskinEngine> &engines, int bitness);
    static QList<NSWineskinEngine> enginesWithMacDriver(const QList<NSWineskinEngine> &engines);
    static QList<NSWineskinEngine> enginesForStoreClient(const QList<NSWineskinEngine> &engines,
                                                         const QString &storeClient);
    // The main EXE of a description needing these dependencies: the run-path
    // pattern of the last catalogue record among them that decides ("C:/*"
    // in place of "%ProgramFiles%"); null when none gives one.
    static QString mainExePathForDependencies(const QStringList &dependencies, const QVariantList &catalogue);

private:
    static std::optional<int> askBitness();
    static bool askMacDriver();
    static QString askStoreClient(int bitness);
    static bool acceptsDiscRequirement();
    static std::optional<NSWineskinEngine> askEngine(const QList<NSWineskinEngine> &engines, const QString &name);
    static void showNoEngineError();
};
