#include "shell/CustomPortHelper.h"

#include "platform/AppInfo.h"
#include "platform/Localization.h"
#include "platform/QRXAlert.h"
#include "platform/QRXComputerInformation.h"
#include "server/NSMarrowgateClient.h"

#include <QComboBox>
#include <QImage>

#include <memory>

namespace {

QString localizedTitle()
{
    return MGLocalized(CustomPortHelper::helperTitle);
}

bool askYesNo(const char *question, bool yesHighlighted)
{
    return QRXAlert::showBooleanAlertWithTitle(localizedTitle(), MGLocalized(question), yesHighlighted);
}

} // namespace

QStringList CustomPortHelper::storeClients()
{
    return {QStringLiteral("GOG Galaxy"), QStringLiteral("Steam"), QStringLiteral("Uplay"), QStringLiteral("Origin")};
}

QString CustomPortHelper::noDrmsOption()
{
    return MGLocalized("No DRMs");
}

std::optional<NSWineskinPortData> CustomPortHelper::portDataFromAnswers(NSMarrowgateClient &catalogue)
{
    const QString name = QRXAlert::inputDialogWithTitle(
        localizedTitle(), MGLocalized("What's the name of the app that you are going to install with that custom port?"),
        QString());
    if (name.isNull())
        return std::nullopt;
    // Blanks alone name nothing: the wrapper would have no name of its own.
    if (name.trimmed().isEmpty()) {
        QRXAlert::showAlertOfType(AlertTypeError, MGLocalized("Input a valid name for a port."));
        return std::nullopt;
    }

    QList<NSWineskinEngine> engines;
    for (const QString &engineName : NSWineskinEngine::getListOfAvailableEngines()) {
        if (const std::optional<NSWineskinEngine> engine = NSWineskinEngine::wineskinEngineWithString(engineName))
            engines.append(*engine);
    }

    const std::optional<int> bitness = askBitness();
    if (!bitness)
        return std::nullopt;
    engines = enginesForBitness(engines, *bitness);
    if (engines.isEmpty()) {
        showNoEngineError();
        return std::nullopt;
    }

    const bool macDriver = askMacDriver();
    if (macDriver) {
        engines = enginesWithMacDriver(engines);
        if (engines.isEmpty()) {
            showNoEngineError();
            return std::nullopt;
        }
    }

    const QString storeClient = askStoreClient(*bitness);
    if (storeClient.isNull())
        return std::nullopt;
    const bool withoutStore = storeClient == noDrmsOption();
    if (withoutStore) {
        if (!acceptsDiscRequirement())
            return std::nullopt;
    } else {
        engines = enginesForStoreClient(engines, storeClient);
        if (engines.isEmpty()) {
            showNoEngineError();
            return std::nullopt;
        }
    }

    const std::optional<NSWineskinEngine> engine = askEngine(engines, name);
    if (!engine)
        return std::nullopt;

    std::optional<NSWineskinPortData> portData = NSWineskinPortData::customPortWithName(name);
    if (!portData) {
        QRXAlert::showAlertOfType(AlertTypeError,
                                  MGLocalized("An unknown error occurred while creating that custom port! The custom "
                                              "port creation is going to be aborted."));
        return std::nullopt;
    }
    portData->setEngine(engine);
    portData->setUseMacDriver(macDriver);
    if (!withoutStore)
        portData->setDependencies(portData->dependencies() + QStringList{storeClient});
    // A store client installs the program itself; without one the user's own
    // installer is run, with its windows brought to the front.
    portData->setOriginalInstallerNeeded(withoutStore);
    portData->setOriginalInstallerAutomaticWindows(withoutStore);

    const QString mainExe
        = mainExePathForDependencies(portData->dependencies(), catalogue.portsDependencies());
    if (!mainExe.isNull())
        portData->setMainExePath(mainExe);
    return portData;
}

QList<NSWineskinEngine> CustomPortHelper::enginesForBitness(const QList<NSWineskinEngine> &engines, int bitness)
{
    QList<NSWineskinEngine> kept;
    for (const NSWineskinEngine &engine : engines) {
        if (bitness == 32 || (bitness == 64 && engine.is64Bit()) || (bitness == 16 && engine.isCompatibleWith16Bit()))
            kept.append(engine);
    }
    return kept;
}

QList<NSWineskinEngine> CustomPortHelper::enginesWithMacDriver(const QList<NSWineskinEngine> &engines)
{
    QList<NSWineskinEngine> kept;
    for (const NSWineskinEngine &engine : engines) {
        if (engine.isCompatibleWithMacDriver())
            kept.append(engine);
    }
    return kept;
}

QList<NSWineskinEngine> CustomPortHelper::enginesForStoreClient(const QList<NSWineskinEngine> &engines,
                                                                const QString &storeClient)
{
    QList<NSWineskinEngine> kept;
    for (const NSWineskinEngine &engine : engines) {
        const bool runsIt = (storeClient == QStringLiteral("Steam") && engine.isCompatibleWithSteam())
                            || (storeClient == QStringLiteral("Origin") && engine.isCompatibleWithOrigin())
                            || (storeClient == QStringLiteral("Uplay") && engine.isCompatibleWithUplay())
                            || (storeClient == QStringLiteral("GOG Galaxy") && engine.isCompatibleWithGOGGalaxy());
        if (runsIt)
            kept.append(engine);
    }
    return kept;
}

QString CustomPortHelper::mainExePathForDependencies(const QStringList &dependencies, const QVariantList &catalogue)
{
    QString path;
    for (const QVariant &entry : catalogue) {
        const QVariantMap record = entry.toMap();
        if (!dependencies.contains(record.value(QStringLiteral("name")).toString()))
            continue;
        const QVariant runnable = record.value(QStringLiteral("runnable-path"));
        path = runnable.typeId() == QMetaType::QString
                   ? runnable.toString().replace(QStringLiteral("%ProgramFiles%"), QStringLiteral("C:/*"))
                   : QString();
    }
    return path;
}

std::optional<int> CustomPortHelper::askBitness()
{
    if (askYesNo("Is your app a 32-bit application? This is the most common case, except in newest applications.", true))
        return 32;
    if (askYesNo("Is your app a 64-bit application? This is usually the case in newest applications.", true))
        return 64;
    if (askYesNo("Then is your app a 16-bit application? This is only common in very old applications.", true))
        return 16;
    QRXAlert::showAlertOfType(
        AlertTypeError,
        MGLocalized("%1 is only compatible with applications with 16, 32 or 64 bits. If you are not sure of which is "
                    "the case of your application, check it in the application website or in the DRM store page (if "
                    "that's the case).")
            .arg(AppInfo::applicationName()));
    return std::nullopt;
}

bool CustomPortHelper::askMacDriver()
{
    const bool macDriver = QRXComputerInformation::isComputerMacDriverCompatible();
    if (!QRXComputerInformation::isComputerX11Compatible() || !macDriver)
        return macDriver;
    // Ports run with X11 off a Mac: there is no choice to offer.
    if (!QRXComputerInformation::isMac())
        return false;
    const int answer = QRXAlert::runThreadSafeModalWithAlert([](QRXModalAlert &alert) {
        alert.setMessageText(localizedTitle());
        alert.setInformativeText(
            MGLocalized("What is more important to you? That the app looks more like a Mac application (Mac Driver) or "
                        "that it's easier to close (X11)? Mac Driver may not work with older engines."));
        alert.addButtonWithTitle(MGLocalized("Use X11"));
        alert.addButtonWithTitle(MGLocalized("Use Mac Driver"));
    });
    return answer != ModalResponseFirstButton;
}

QString CustomPortHelper::askStoreClient(int bitness)
{
    // No store client runs 16-bit programs.
    if (bitness == 16)
        return noDrmsOption();
    QList<QImage> icons;
    for (const QString &client : storeClients())
        icons.append(QImage(QStringLiteral(":/images/%1.png").arg(client.toLower())));
    return QRXAlert::showAlertWithTitle(localizedTitle(),
                                        MGLocalized("The app that you want to install requires any of those DRMs?"),
                                        storeClients() + QStringList{noDrmsOption()}, icons);
}

bool CustomPortHelper::acceptsDiscRequirement()
{
    if (!askYesNo("Does your app require a CD/DVD to work?", false))
        return true;
    return QRXAlert::showBooleanAlertOfType(
        AlertTypeWarning,
        MGLocalized("Our ports don't have a perfect support for CD/DVD DRMs, which means that your app may not "
                    "recognize when its CD/DVD is inserted in your computer. Do you still want to continue?"),
        true);
}

std::optional<NSWineskinEngine> CustomPortHelper::askEngine(const QList<NSWineskinEngine> &engines, const QString &name)
{
    if (engines.size() == 1)
        return engines.first();
    QStringList names;
    for (const NSWineskinEngine &engine : engines)
        names.append(engine.engineName());
    // The box goes with the alert when it is answered: its choice is kept
    // here as it changes.
    auto chosen = std::make_shared<QString>(names.first());
    const int answer = QRXAlert::runThreadSafeModalWithAlert([&](QRXModalAlert &alert) {
        alert.setMessageText(localizedTitle());
        alert.setInformativeText(MGLocalized("Which engine do you wanna use for \"%1\"?").arg(name));
        alert.addButtonWithTitle(MGLocalized("OK"));
        alert.addButtonWithTitle(MGLocalized("Cancel"));
        auto *box = new QComboBox;
        box->setEditable(false);
        box->setFixedSize(350, 24);
        box->addItems(names);
        box->setCurrentIndex(0);
        QObject::connect(box, &QComboBox::currentTextChanged, [chosen](const QString &text) { *chosen = text; });
        alert.setAccessoryView(box);
    });
    if (answer != ModalResponseFirstButton)
        return std::nullopt;
    const qsizetype index = names.indexOf(*chosen);
    return index < 0 ? std::nullopt : std::optional<NSWineskinEngine>(engines.at(index));
}

void CustomPortHelper::showNoEngineError()
{
    QRXAlert::showAlertOfType(AlertTypeError,
                              MGLocalized("There are no Wine engines that can install your application at the moment."));
}
