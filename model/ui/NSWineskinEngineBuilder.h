#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class NSWineBasedTypeRadioMatrix;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

// The window that builds a custom Wine engine from a Wine source folder with
// the installed engine base: it checks what the build needs, writes the
// base's "config.txt" and starts the base's build script in a terminal. The
// build itself is the script's.
class NSWineskinEngineBuilder : public QObject
{
    Q_OBJECT

public:
    static inline const QString kConfigFileName = QStringLiteral("config.txt");
    static inline const QString kBuildScriptName = QStringLiteral("WineskinEngineBuild");

    // What the window's fields hold when the build starts.
    struct BuildSettings
    {
        QString sourcePath;
        QString wineVersion;
        QString details;
        bool is64Bit = false;
        int engineType = 0;
        QString configurations;
        QString minimumOsVersion;
    };

    explicit NSWineskinEngineBuilder(QWidget *parentWindow = nullptr);
    ~NSWineskinEngineBuilder() override;

    QWidget *buildEngineWindow() const { return m_buildEngineWindow; }
    QCheckBox *wine64BitField() const { return m_wine64BitField; }
    QLineEdit *wineVersionField() const { return m_wineVersionField; }
    QLineEdit *wineDetailsField() const { return m_wineDetailsField; }
    NSWineBasedTypeRadioMatrix *wineTypeMatrix() const { return m_wineTypeMatrix; }
    QLineEdit *wineSourcePathField() const { return m_wineSourcePathField; }
    QPlainTextEdit *engineConfigurationsField() const { return m_engineConfigurationsField; }
    QComboBox *minimumOsVersionField() const { return m_minimumOsVersionField; }

    void launchBuildCustomEngineWindowAction();
    void cancelButtonAction();
    // Asks for the source folder and takes its Wine version.
    void selectWineSource();
    // Hides the window and checks and starts the build on a worker
    // (buildFinished).
    void buildWineskinEngineButtonAction();

    int engineType() const;
    bool isEngineFor64bitApplications() const;
    BuildSettings buildSettings() const;
    // Blocking: the engine list may be fetched.
    QString engineName() const;

    // The folder with a "/" at its end.
    static QString folderPathWithSlash(const QString &folder);
    // The text between "PACKAGE_VERSION='" and the next "'" of the source's
    // "configure"; nothing when it isn't a regular file.
    static std::optional<QString> wineVersionOfSource(const QString &sourceFolder);
    // The engine the settings name, its build taken from the best listed
    // engine of the same tail; empty when the version isn't a whole Wine
    // version or the name couldn't be a store file's.
    static QString engineNameForSettings(const BuildSettings &settings, const QStringList &availableEngines);
    // "config.txt" of the settings: six lines.
    static QString configurationText(const BuildSettings &settings, const QString &engineName,
                                     const QString &engineBaseVersion);
    // Every check, each failure told in an error alert; then the settings
    // file and the script in the terminal. Blocking (the engine list): off
    // the main thread. Whether the script was started.
    static bool buildEngineWithSettings(const BuildSettings &settings);

signals:
    void buildFinished(bool started);

private:
    QWidget *m_buildEngineWindow = nullptr;
    QCheckBox *m_wine64BitField = nullptr;
    QLineEdit *m_wineVersionField = nullptr;
    QLineEdit *m_wineDetailsField = nullptr;
    NSWineBasedTypeRadioMatrix *m_wineTypeMatrix = nullptr;
    QLineEdit *m_wineSourcePathField = nullptr;
    QPlainTextEdit *m_engineConfigurationsField = nullptr;
    QComboBox *m_minimumOsVersionField = nullptr;
};
