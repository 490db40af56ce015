#pragma once

#include <QDialog>
#include <QStringList>
#include <QVariantList>

#include <memory>
#include <optional>

class NSAdvancedWSIConfiguration;
class NSAppGenresMatrix;
class NSDependenciesMatrix;
class NSMarrowgateClient;
class NSWSIExtraFilesTable;
class NSWSIRegistryEditor;
class NSWSIWinetricksTable;
class NSWineskinPortData;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

// The port description editor: who made the port, its engine, source, extra
// files, installer recognition, dependencies, genres, winetricks and registry
// overrides. It edits the caller's description in place and runs modally
// until its fields pass their checks.
class NSWSIConfiguration : public QDialog
{
    Q_OBJECT
public:
    // Its lists (genres, dependencies, engines) are `client`'s.
    explicit NSWSIConfiguration(std::shared_ptr<NSMarrowgateClient> client, QWidget *parent = nullptr);

    // How this window's last run ended; read right after it.
    bool cancelled() const { return m_cancelled; }

    // The same description, edited, or null when the user cancelled. What a
    // pass wrote before a cancel stays in the description.
    NSWineskinPortData *configurePortData(NSWineskinPortData *portData, const QString &portPath);

    void loadInfoFromPortDataAndPath();
    void saveInfoAtPortData();

    void setExtraFilesArray(const QVariantList &extraFiles);
    void setWinetricksArray(const QStringList &winetricks);
    void setOriginalInstallerAutomaticWindows(bool value);
    void setOriginalInstallerNeeded(bool value);
    void setOriginalInstallerName(const QString &name);

    void advancedConfiguration();
    void finishButtonPressed();
    void cancel();
    void installerNeededAction();
    void installerNameProvidedAction();

    // The text of the engine check's alert, as the user reads it.
    static QString invalidEngineMessage();
    static QString invalidRegistriesMessage();
    static QString dependencyIDTooLargeMessage();
    static QString invalidDependencyIDMessage();
    static QString invalidEngineLinkMessage();
    // The dependency id a typed text stands for: 0 for an empty text;
    // nothing for a text that is no whole number or passes the largest id a
    // description keeps.
    static std::optional<quint64> dependencyIDWithText(const QString &text);
    // The message that refuses a dependency id text, or a null text for a good one.
    static QString dependencyIDProblemWithText(const QString &text);
    // Whether a typed engine link is empty or an address an engine can be fetched from.
    static bool isEngineLinkValid(const QString &text);

    // An editor whose descriptions are published also checks the source
    // name, which becomes their file name on the catalogue server.
    void setChecksSourceAsFileName(bool checks) { m_checksSourceAsFileName = checks; }

    NSWineskinPortData *workingPortData = nullptr;
    QString workingPortPath;

    QLineEdit *creatorNameTextField = nullptr;
    QLineEdit *creatorMailTextField = nullptr;
    QLineEdit *engineNameField = nullptr;
    QLineEdit *engineLinkField = nullptr;
    QComboBox *sourceNameField = nullptr;
    QLineEdit *sourceLinkField = nullptr;
    NSWSIExtraFilesTable *extraFilesTable = nullptr;
    NSAppGenresMatrix *genresMatrix = nullptr;
    QCheckBox *installerAutomaticWindows = nullptr;
    QCheckBox *installerNeeded = nullptr;
    QCheckBox *installerNameProvided = nullptr;
    QLineEdit *installerName = nullptr;
    QLineEdit *dependencyID = nullptr;
    NSDependenciesMatrix *dependenciesMatrix = nullptr;
    NSWSIWinetricksTable *winetricksTable = nullptr;
    NSWSIRegistryEditor *registryEditor = nullptr;
    NSAdvancedWSIConfiguration *advancedWindow = nullptr;
    QPushButton *advancedButton = nullptr;
    QPushButton *finishButton = nullptr;
    QPushButton *cancelButton = nullptr;

protected:
    void reject() override;

private:
    // Whether the description as written passes the checks; alerts for each
    // one that fails, the engine first, then the registries, the dependency
    // id, the engine link and, for a published description, the source.
    bool descriptionPassesChecks() const;
    void applyInstallerEnablingRule();

    bool m_checksSourceAsFileName = false;

    bool m_cancelled = false;
};
