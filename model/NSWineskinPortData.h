#pragma once

#include "model/NSWineskinEngine.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

// The port description of one port: its catalogue data, engine, wrapper
// switches, EXEs, winetricks, extra files, installer needs, registry overrides
// and dependencies. Read from a serialised description (a WsiDictionary: WSI,
// WSI2, the secure form or the copies inside a wrapper), or blank for a custom
// port; written as WSI2 JSON. Reading may ask the user (engine name, unsafe
// extra files) from whatever thread reads, so reads run off the main thread.
class NSWineskinPortData
{
public:
    NSWineskinPortData() = default;

    static std::optional<NSWineskinPortData> customPortWithName(const QString &name);
    static std::optional<NSWineskinPortData> initWithDictionary(const QVariant &dictionary, const QString &wsiPath,
                                                                bool fromDatabase, bool optimizingContent);
    static std::optional<NSWineskinPortData> initWithWsiAtPath(const QString &path, bool fromDatabase,
                                                               bool optimizingContent);
    // `fromDatabase` tells where the bytes came from: a scrambled file opened
    // from disk is a file from disk, whatever its form.
    static std::optional<NSWineskinPortData> initWithSecureWsi2Data(const QByteArray &data, bool fromDatabase);
    // The description of an installed wrapper, read back from its settings and
    // its description files, for export. Nothing for a path where nothing is,
    // for a bundle that is no port, or when the user cancels the question for
    // an engine that can't be found. May ask about video card ids.
    static std::optional<NSWineskinPortData> initWithPortAtPath(const QString &path);

    // The legacy archive of a dictionary, else whatever JSON the file holds.
    static QVariant dictionaryWithWsiAtPath(const QString &path);
    // Everything the wrapper's description files say, later files winning:
    // "mg_backup.wsi", "mg_desc.wsii", "mg_backup.wsi2", "mg_desc.json".
    static QVariantMap descriptionOfPortAtPath(const QString &wrapperPath);

    // WSI2 JSON. Written as ASCII (other characters as \u escapes), which the
    // secure form relies on.
    QByteArray wsi2() const;
    QVariantMap wsiDictionary() const;
    QByteArray secureWsi2() const;

    std::optional<qsizetype> mainExeIndex() const;
    QVariantMap mainExe() const;
    QString mainExeName() const;
    QImage mainExeIcon() const;
    // A description without a main EXE gets one with that path.
    void setMainExePath(const QString &path);
    bool mainExeHasInvalidPath() const;
    bool hasRelativePathsInExes() const;
    bool wsiVersionIsAtLeast(const QString &version) const;
    QStringList winetricksBeforeApp() const;
    QStringList winetricksAfterApp() const;

    // A published description is the file "<source>.wsi2" of its catalogue
    // entry's folder, so its source name must be one plain file name.
    static bool isPublishableSourceName(const QString &name);
    static QString unpublishableSourceNameMessage(const QString &name);

    // The reader's steps, each on its own for the editors and the tests.
    static QString descriptionWithObject(const QVariant &object);
    static QDateTime dateWithObject(const QVariant &object);
    static QString stringWithDate(const QDateTime &date);
    static QStringList winetricksWithObject(const QVariant &object);
    static QStringList overridesFromWSI(const QVariantMap &wsi);
    static QVariantList exesFromWSI(const QVariantMap &wsi, bool optimizingContent);
    QVariantList beforeExtraFilesFromWSI(const QVariantMap &wsi) const;
    QVariantList afterExtraFilesFromWSI(const QVariantMap &wsi) const;
    static QVariantList repairedExtraFiles(const QVariantList &extraFiles);
    static QString originUrlForExtraFileDictionary(const QVariantMap &extraFile);
    static QString filenameFromOriginUrl(const QString &origin);
    static QString destinationPathForExtraFileDictionary(const QVariantMap &extraFile);
    static QString fileNameForAutorunExtraFileDictionary(const QVariantMap &extraFile);
    static QStringList dependenciesForWsiFileAtPath(const QString &path, const QVariantMap &contents);
    static bool checkIfWsiFileAtPath(const QString &path, const QVariantMap &contents, const QString &dependency);

    // The boolean reading of a stored value: numbers are true when not zero,
    // texts when they begin with Y, y, T, t or a digit from 1 to 9.
    static bool boolWithObject(const QVariant &object);
    // The integer reading of a stored value: a number as it is (a boolean as 0
    // or 1), a text by the integer it begins with; anything else is 0, and so
    // is a number past what qint64 holds.
    static qint64 integerWithObject(const QVariant &object);
    // A stored text as it is; null for anything else.
    static QString stringWithObject(const QVariant &object);

    bool fromDatabase() const { return m_fromDatabase; }
    void setFromDatabase(bool value) { m_fromDatabase = value; }
    bool customPort() const { return m_customPort; }
    void setCustomPort(bool value) { m_customPort = value; }
    const QString &wsiVersion() const { return m_wsiVersion; }
    void setWsiVersion(const QString &value) { m_wsiVersion = value; }
    quint64 dependencyID() const { return m_dependencyID; }
    void setDependencyID(quint64 value) { m_dependencyID = value; }
    const QString &creator() const { return m_creator; }
    void setCreator(const QString &value) { m_creator = value; }
    const QString &creatorMail() const { return m_creatorMail; }
    void setCreatorMail(const QString &value) { m_creatorMail = value; }
    const QString &source() const { return m_source; }
    void setSource(const QString &value) { m_source = value; }
    const QString &sourceLink() const { return m_sourceLink; }
    void setSourceLink(const QString &value) { m_sourceLink = value; }
    const std::optional<NSWineskinEngine> &engine() const { return m_engine; }
    void setEngine(const std::optional<NSWineskinEngine> &value) { m_engine = value; }
    const QString &engineCustomLink() const { return m_engineCustomLink; }
    void setEngineCustomLink(const QString &value) { m_engineCustomLink = value; }
    const QString &portDescription() const { return m_portDescription; }
    void setPortDescription(const QString &value) { m_portDescription = value; }
    const QString &portTrailer() const { return m_portTrailer; }
    void setPortTrailer(const QString &value) { m_portTrailer = value; }
    const QDateTime &portCreationDate() const { return m_portCreationDate; }
    void setPortCreationDate(const QDateTime &value) { m_portCreationDate = value; }
    const QStringList &portGenres() const { return m_portGenres; }
    void setPortGenres(const QStringList &value) { m_portGenres = value; }
    const QVariantList &portMenu() const { return m_portMenu; }
    void setPortMenu(const QVariantList &value) { m_portMenu = value; }
    const QVariantList &drives() const { return m_drives; }
    void setDrives(const QVariantList &value) { m_drives = value; }
    const QVariantList &supportedExtensions() const { return m_supportedExtensions; }
    void setSupportedExtensions(const QVariantList &value) { m_supportedExtensions = value; }
    bool useMacDriver() const { return m_useMacDriver; }
    void setUseMacDriver(bool value) { m_useMacDriver = value; }
    bool decorateWindows() const { return m_decorateWindows; }
    void setDecorateWindows(bool value) { m_decorateWindows = value; }
    bool useDirect3DBoost() const { return m_useDirect3DBoost; }
    void setUseDirect3DBoost(bool value) { m_useDirect3DBoost = value; }
    const QStringList &winetricks() const { return m_winetricks; }
    void setWinetricks(const QStringList &value) { m_winetricks = value; }
    const QVariantList &exes() const { return m_exes; }
    void setExes(const QVariantList &value) { m_exes = value; }
    const QVariantList &extraFilesBeforeInstaller() const { return m_extraFilesBeforeInstaller; }
    void setExtraFilesBeforeInstaller(const QVariantList &value) { m_extraFilesBeforeInstaller = value; }
    const QVariantList &extraFilesAfterInstaller() const { return m_extraFilesAfterInstaller; }
    void setExtraFilesAfterInstaller(const QVariantList &value) { m_extraFilesAfterInstaller = value; }
    bool originalInstallerNeeded() const { return m_originalInstallerNeeded; }
    void setOriginalInstallerNeeded(bool value) { m_originalInstallerNeeded = value; }
    const QString &originalInstallerName() const { return m_originalInstallerName; }
    void setOriginalInstallerName(const QString &value) { m_originalInstallerName = value; }
    bool originalInstallerAutomaticWindows() const { return m_originalInstallerAutomaticWindows; }
    void setOriginalInstallerAutomaticWindows(bool value) { m_originalInstallerAutomaticWindows = value; }
    bool emulateThreeButtonsMouse() const { return m_emulateThreeButtonsMouse; }
    void setEmulateThreeButtonsMouse(bool value) { m_emulateThreeButtonsMouse = value; }
    bool optionKeyWorksAsAlt() const { return m_optionKeyWorksAsAlt; }
    void setOptionKeyWorksAsAlt(bool value) { m_optionKeyWorksAsAlt = value; }
    bool closePortNicely() const { return m_closePortNicely; }
    void setClosePortNicely(bool value) { m_closePortNicely = value; }
    bool singleCpuMode() const { return m_singleCpuMode; }
    void setSingleCpuMode(bool value) { m_singleCpuMode = value; }
    bool decorateWindowWithQuartz() const { return m_decorateWindowWithQuartz; }
    void setDecorateWindowWithQuartz(bool value) { m_decorateWindowWithQuartz = value; }
    bool useXQuartz() const { return m_useXQuartz; }
    void setUseXQuartz(bool value) { m_useXQuartz = value; }
    bool maxFiles10240() const { return m_maxFiles10240; }
    void setMaxFiles10240(bool value) { m_maxFiles10240 = value; }
    const QStringList &overrides() const { return m_overrides; }
    void setOverrides(const QStringList &value) { m_overrides = value; }
    const QStringList &dependencies() const { return m_dependencies; }
    void setDependencies(const QStringList &value) { m_dependencies = value; }

private:
    bool m_fromDatabase = false;
    bool m_customPort = false;
    QString m_wsiVersion;
    quint64 m_dependencyID = 0;
    QString m_creator;
    QString m_creatorMail;
    QString m_source;
    QString m_sourceLink;
    std::optional<NSWineskinEngine> m_engine;
    QString m_engineCustomLink;
    QString m_portDescription;
    QString m_portTrailer;
    QDateTime m_portCreationDate;
    QStringList m_portGenres;
    QVariantList m_portMenu;
    QVariantList m_drives;
    QVariantList m_supportedExtensions;
    bool m_useMacDriver = false;
    bool m_decorateWindows = false;
    bool m_useDirect3DBoost = false;
    QStringList m_winetricks;
    QVariantList m_exes;
    QVariantList m_extraFilesBeforeInstaller;
    QVariantList m_extraFilesAfterInstaller;
    bool m_originalInstallerNeeded = false;
    QString m_originalInstallerName;
    bool m_originalInstallerAutomaticWindows = false;
    bool m_emulateThreeButtonsMouse = false;
    bool m_optionKeyWorksAsAlt = false;
    bool m_closePortNicely = false;
    bool m_singleCpuMode = false;
    bool m_decorateWindowWithQuartz = false;
    bool m_useXQuartz = false;
    bool m_maxFiles10240 = false;
    QStringList m_overrides;
    QStringList m_dependencies;
};
