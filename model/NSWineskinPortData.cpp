#include "model/NSWineskinPortData.h"

#include "model/DescriptionFile.h"
#include "model/NSPathUtilities.h"
#include "model/NSPortDataLoader.h"
#include "model/NSPortManager.h"
#include "model/PortKind.h"
#include "model/WrapperSettingsKeys.h"
#include "model/WrapperFileNames.h"
#include "platform/LegacyAttributedText.h"
#include "platform/Localization.h"
#include "platform/QRXAlert.h"
#include "platform/QRXComputerInformation.h"
#include "platform/QRXJson.h"
#include "platform/QRXVersion.h"
#include "platform/TypedStreamReader.h"
#include "platform/QRXReversalTuring.h"
#include "platform/QRXString.h"
#include "platform/ServiceSettings.h"
#include "model/ModelServices.h"
#include "platform/NSImageOthers.h"
#include "platform/SystemPaths.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace {

const QString kInstallAppMarker = QStringLiteral("Install App");
const QString kNothingExe = QStringLiteral("C:/nothing.exe");
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");
const QString kWrittenWsiVersion = QStringLiteral("2.1");
const QStringList kRunnableExtensions = {QStringLiteral("exe"), QStringLiteral("EXE"), QStringLiteral("bat"),
                                         QStringLiteral("BAT"), QStringLiteral("msi"), QStringLiteral("MSI")};

// The seven wrapper switches: their key, their legacy key, and their property.
struct Switch
{
    const char *key;
    const char *legacyKey;
    bool (NSWineskinPortData::*get)() const;
    void (NSWineskinPortData::*set)(bool);
};
const Switch kSwitches[] = {
    {"Emulate three buttons mouse", "Button 1", &NSWineskinPortData::emulateThreeButtonsMouse, &NSWineskinPortData::setEmulateThreeButtonsMouse},
    {"Option key work has Alt key", "Button 2", &NSWineskinPortData::optionKeyWorksAsAlt, &NSWineskinPortData::setOptionKeyWorksAsAlt},
    {"Close port nicely", "Button 3", &NSWineskinPortData::closePortNicely, &NSWineskinPortData::setClosePortNicely},
    {"Single CPU", "Button 4", &NSWineskinPortData::singleCpuMode, &NSWineskinPortData::setSingleCpuMode},
    {"Decorate window with XQuartz", "Button 5", &NSWineskinPortData::decorateWindowWithQuartz, &NSWineskinPortData::setDecorateWindowWithQuartz},
    {"Use XQuartz", "Button 6", &NSWineskinPortData::useXQuartz, &NSWineskinPortData::setUseXQuartz},
    {"Max files 10240", "Button 7", &NSWineskinPortData::maxFiles10240, &NSWineskinPortData::setMaxFiles10240},
};

QString stringValue(const QVariantMap &map, const QString &key)
{
    return NSWineskinPortData::stringWithObject(map.value(key));
}

QVariantList listValue(const QVariantMap &map, const QString &key)
{
    const QVariant value = map.value(key);
    return value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QStringList ? value.toList()
                                                                                                   : QVariantList();
}

QStringList stringListValue(const QVariantMap &map, const QString &key)
{
    QStringList strings;
    for (const QVariant &item : listValue(map, key)) {
        if (item.typeId() == QMetaType::QString)
            strings.append(item.toString());
    }
    return strings;
}

QVariantList dictionaryListValue(const QVariantMap &map, const QString &key)
{
    QVariantList dictionaries;
    for (const QVariant &item : listValue(map, key)) {
        if (item.typeId() == QMetaType::QVariantMap)
            dictionaries.append(item);
    }
    return dictionaries;
}

QString extensionOf(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot <= 0 ? QString() : fileName.mid(dot + 1);
}

QString lastPathComponent(const QString &path)
{
    QString trimmed = path;
    while (trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    return trimmed.mid(trimmed.lastIndexOf(QLatin1Char('/')) + 1);
}

// Scripts and disk images have no business in a Windows prefix: they could be
// run by the host. Asked for whatever case the extension is written in.
bool userSkipsUnsafeFile(const QString &fileName)
{
    const QString extension = extensionOf(fileName).toLower();
    if (extension != QLatin1String("sh") && extension != QLatin1String("dmg"))
        return false;
    return QRXAlert::showBooleanAlertOfType(AlertTypeWarning,
        MGLocalized("That port wants to download a file called %1, which has an extension considered unsafe. It may be "
                    "trying to damage your computer. Do you want to skip that file?").arg(fileName),
        true);
}

// Escapes every non-ASCII character of a JSON text, which stays equivalent JSON.
QByteArray asciiJson(const QByteArray &utf8)
{
    const QString text = QString::fromUtf8(utf8);
    QByteArray ascii;
    ascii.reserve(utf8.size());
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            ascii.append(static_cast<char>(c.unicode()));
        else
            ascii.append(QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toLatin1());
    }
    return ascii;
}

// The user's name for a port's engine; null when cancelled.
QString askForEngineName()
{
    return QRXAlert::inputDialogWithTitle(
        MGLocalized("No engine"),
        MGLocalized("No valid Wineskin engine name could be found. Which is the Wineskin engine name of that port? "
                    "If you cancel, the process will be aborted."),
        QString());
}

std::optional<NSWineskinEngine> askForEngine()
{
    for (;;) {
        const QString answer = askForEngineName();
        if (answer.isNull())
            return std::nullopt;
        if (auto engine = NSWineskinEngine::wineskinEngineWithString(answer))
            return engine;
    }
}

// A known key holding a value of the wrong kind marks a damaged description:
// reading it anyway would drop or misread what its author meant.
bool hasExpectedTypes(const QVariantMap &wsi)
{
    enum Kind { Text, TextOrTextList, Flag, TextList, DictionaryList };
    const QPair<const char *, Kind> keys[] = {
        {"WSI Version", Text}, {"Creator", Text}, {"Creator Mail", Text}, {"Source", Text}, {"Trailer", Text},
        {"Engine", Text}, {"Engine Custom Link", Text}, {"Original Installer Name", Text},
        {"Winetricks", TextOrTextList},
        {"MacDriver", Flag}, {"Decorate", Flag}, {"Direct3D Boost", Flag}, {"Original Installer Needed", Flag},
        {"Original Installer Forces Automatic Windows", Flag},
        {"Genres", TextList}, {"Overrides", TextList}, {"Dependencies", TextList}, {"ExesDLLsOverrides", TextList},
        {"EXEs", DictionaryList}, {"WrapperMenu", DictionaryList}, {"Drives", DictionaryList}, {"Extensions", DictionaryList},
        {"Before Extra Files", DictionaryList}, {"After Extra Files", DictionaryList}, {"Extra Files", DictionaryList},
    };
    auto isList = [](const QVariant &value) {
        return value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QStringList;
    };
    auto allOf = [](const QVariant &list, int type) {
        const QVariantList items = list.toList();
        return std::all_of(items.cbegin(), items.cend(), [type](const QVariant &item) { return item.typeId() == type; });
    };
    for (const auto &[name, kind] : keys) {
        const QVariant value = wsi.value(QString::fromLatin1(name));
        if (!value.isValid() || value.isNull())
            continue;
        bool fits = false;
        switch (kind) {
        case Text:
            fits = value.typeId() == QMetaType::QString;
            break;
        case TextOrTextList:
            fits = value.typeId() == QMetaType::QString || (isList(value) && allOf(value, QMetaType::QString));
            break;
        case Flag:
            fits = !isList(value) && value.typeId() != QMetaType::QVariantMap;
            break;
        case TextList:
            fits = isList(value) && allOf(value, QMetaType::QString);
            break;
        case DictionaryList:
            fits = isList(value) && allOf(value, QMetaType::QVariantMap);
            break;
        }
        if (!fits)
            return false;
    }
    return true;
}

}

QString NSWineskinPortData::stringWithObject(const QVariant &object)
{
    return object.typeId() == QMetaType::QString ? object.toString() : QString();
}

qint64 NSWineskinPortData::integerWithObject(const QVariant &object)
{
    switch (object.typeId()) {
    case QMetaType::Bool:
        return object.toBool() ? 1 : 0;
    case QMetaType::QString:
        return QRXString::integerValue(object.toString());
    default:
        return QRXJson::integerOfNumber<qint64>(object).value_or(0);
    }
}

bool NSWineskinPortData::boolWithObject(const QVariant &object)
{
    switch (object.typeId()) {
    case QMetaType::Bool:
        return object.toBool();
    case QMetaType::QString: {
        const QString text = object.toString().trimmed();
        if (text.isEmpty())
            return false;
        const QChar first = text.at(0);
        return first == QLatin1Char('Y') || first == QLatin1Char('y') || first == QLatin1Char('T')
            || first == QLatin1Char('t') || (first >= QLatin1Char('1') && first <= QLatin1Char('9'));
    }
    default: {
        bool ok = false;
        const double number = object.toDouble(&ok);
        return ok && number != 0;
    }
    }
}

bool NSWineskinPortData::isPublishableSourceName(const QString &name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
        return false;
    return std::all_of(name.begin(), name.end(), [](QChar c) {
        return c.isLetterOrNumber() || c == QLatin1Char(' ') || c == QLatin1Char('.') || c == QLatin1Char('_')
            || c == QLatin1Char('-');
    });
}

QString NSWineskinPortData::unpublishableSourceNameMessage(const QString &name)
{
    return MGLocalized("The source name \"%1\" can't be used as a file name. Use only letters, digits, blanks, \".\", "
                       "\"_\" and \"-\", and don't start it with \".\".")
        .arg(name);
}

QString NSWineskinPortData::descriptionWithObject(const QVariant &object)
{
    if (object.typeId() == qMetaTypeId<LegacyAttributedText>())
        return Qt::convertFromPlainText(object.value<LegacyAttributedText>().text, Qt::WhiteSpaceNormal);
    if (object.typeId() == QMetaType::QString)
        return object.toString();
    return {};
}

QDateTime NSWineskinPortData::dateWithObject(const QVariant &object)
{
    if (object.typeId() == QMetaType::QDateTime)
        return object.toDateTime();
    if (object.typeId() == QMetaType::QString) {
        const QDate date = QDate::fromString(object.toString(), kDateFormat);
        if (date.isValid())
            return date.startOfDay();
    }
    return {};
}

QString NSWineskinPortData::stringWithDate(const QDateTime &date)
{
    // The calendar year, not the week-based one: 2020-12-31 stays in 2020.
    return date.isValid() ? date.toLocalTime().date().toString(kDateFormat) : QString();
}

QStringList NSWineskinPortData::winetricksWithObject(const QVariant &object)
{
    QStringList entries;
    if (object.typeId() == QMetaType::QString) {
        for (const QString &line : object.toString().split(QRegularExpression(QStringLiteral("[\r\n]"))))
            if (!line.isEmpty())
                entries.append(line);
        return entries;
    }
    if (object.typeId() == QMetaType::QVariantList || object.typeId() == QMetaType::QStringList) {
        for (const QVariant &item : object.toList())
            if (item.typeId() == QMetaType::QString && !item.toString().isEmpty())
                entries.append(item.toString());
    }
    return entries;
}

QStringList NSWineskinPortData::overridesFromWSI(const QVariantMap &wsi)
{
    if (wsi.contains(QStringLiteral("Overrides")))
        return stringListValue(wsi, QStringLiteral("Overrides"));
    QStringList overrides = stringListValue(wsi, QStringLiteral("ExesDLLsOverrides"));
    const QPair<const char *, const char *> legacy[] = {
        {"DLLsOverrides", "[Software\\\\Wine\\\\DllOverrides]"},
        {"OpenGLOverrides", "[Software\\\\Wine\\\\Opengl]"},
        {"Direct3DOverrides", "[Software\\\\Wine\\\\Direct3D]"},
    };
    for (const auto &[key, header] : legacy) {
        if (wsi.contains(QString::fromLatin1(key)))
            overrides.append(QString::fromLatin1(header) + QLatin1Char('\n') + wsi.value(QString::fromLatin1(key)).toString());
    }
    return overrides;
}

QVariantList NSWineskinPortData::exesFromWSI(const QVariantMap &wsi, bool optimizingContent)
{
    const QVariant fnDefault = wsi.contains(QStringLiteral("FnToggle Default Value"))
        ? wsi.value(QStringLiteral("FnToggle Default Value")) : QVariant(0);
    QVariantList exes;
    for (const QVariant &item : listValue(wsi, QStringLiteral("EXEs"))) {
        if (item.typeId() != QMetaType::QVariantMap)
            continue;
        QVariantMap exe = item.toMap();
        if (!exe.contains(QStringLiteral("fntoggle")))
            exe.insert(QStringLiteral("fntoggle"), fnDefault);
        const QVariant icon = exe.value(QStringLiteral("icon"));
        // Descriptions keep icons as Base64 PNG text; an icon that can't be encoded goes, its EXE stays.
        auto storeIcon = [&exe](const QImage &image, bool optimize) {
            const QString text = NSImageOthers::base64EncodedStringOptimizingImage(image, optimize);
            if (text.isEmpty())
                exe.remove(QStringLiteral("icon"));
            else
                exe.insert(QStringLiteral("icon"), text);
        };
        if (icon.typeId() == QMetaType::QImage)
            storeIcon(icon.value<QImage>(), optimizingContent); // old archives keep the icon as an image
        else if (icon.typeId() == QMetaType::QByteArray)
            storeIcon(QImage::fromData(icon.toByteArray()), optimizingContent);
        else if (optimizingContent && icon.typeId() == QMetaType::QString)
            storeIcon(QImage::fromData(QByteArray::fromBase64(icon.toString().toLatin1())), true);
        exes.append(exe);
    }
    return exes;
}

QVariantList NSWineskinPortData::beforeExtraFilesFromWSI(const QVariantMap &wsi) const
{
    const QString key = wsiVersionIsAtLeast(QStringLiteral("1.5.8")) ? QStringLiteral("Before Extra Files")
                                                                      : QStringLiteral("Extra Files");
    return repairedExtraFiles(listValue(wsi, key));
}

QVariantList NSWineskinPortData::afterExtraFilesFromWSI(const QVariantMap &wsi) const
{
    if (!wsiVersionIsAtLeast(QStringLiteral("1.5.8")))
        return {};
    return repairedExtraFiles(listValue(wsi, QStringLiteral("After Extra Files")));
}

QVariantList NSWineskinPortData::repairedExtraFiles(const QVariantList &extraFiles)
{
    QVariantList repaired;
    for (const QVariant &item : extraFiles) {
        if (item.typeId() != QMetaType::QVariantMap)
            continue;
        QVariantMap file = item.toMap();
        file.insert(QStringLiteral("origin"), originUrlForExtraFileDictionary(file));
        if (boolWithObject(file.value(QStringLiteral("autorun")))) {
            const QString name = fileNameForAutorunExtraFileDictionary(file);
            if (name.isEmpty())
                continue;
            file.insert(QStringLiteral("filename"), name);
        } else {
            const QString destination = destinationPathForExtraFileDictionary(file);
            if (destination.isEmpty())
                continue;
            file.insert(QStringLiteral("destiny"), destination);
        }
        repaired.append(file);
    }
    return repaired;
}

QString NSWineskinPortData::originUrlForExtraFileDictionary(const QVariantMap &extraFile)
{
    const QString origin = stringValue(extraFile, QStringLiteral("origin"));
    // Addresses on the download site's hosts are moved to its CDN host.
    const auto [domain, cdnHost] = ServiceSettings::extraFileHostRewrite();
    if (origin.isEmpty() || domain.isEmpty() || cdnHost.isEmpty())
        return origin;
    if (!origin.contains(QLatin1Char('.') + domain) || origin.contains(cdnHost))
        return origin;
    QString result = origin;
    result.replace(QRegularExpression(QStringLiteral("://[^./]+\\.") + QRegularExpression::escape(domain) + QStringLiteral("/")),
                   QStringLiteral("://") + cdnHost + QLatin1Char('/'));
    return result;
}

QString NSWineskinPortData::filenameFromOriginUrl(const QString &origin)
{
    if (origin.isEmpty())
        return {};
    const QString component = lastPathComponent(origin);
    if (component.isEmpty())
        return {};
    if (!component.contains(QRegularExpression(QStringLiteral("[?&=]"))))
        return component;
    const QStringList pieces = component.split(QRegularExpression(QStringLiteral("[?&=]")));
    for (const QString &piece : pieces) {
        if (!piece.isEmpty() && kRunnableExtensions.contains(extensionOf(piece)))
            return piece;
    }
    return pieces.first();
}

QString NSWineskinPortData::destinationPathForExtraFileDictionary(const QVariantMap &extraFile)
{
    QString fileName = filenameFromOriginUrl(stringValue(extraFile, QStringLiteral("origin")));
    if (fileName.isEmpty())
        fileName = QStringLiteral("temp.exe");
    QString destination = stringValue(extraFile, QStringLiteral("destiny"));
    if (!destination.isEmpty() && extensionOf(lastPathComponent(destination)).isEmpty()) {
        if (!destination.endsWith(QLatin1Char('/')))
            destination += QLatin1Char('/');
        destination += fileName;
    }
    if (userSkipsUnsafeFile(fileName))
        return {};
    return destination;
}

QString NSWineskinPortData::fileNameForAutorunExtraFileDictionary(const QVariantMap &extraFile)
{
    QString name = stringValue(extraFile, QStringLiteral("filename"));
    if (name.isEmpty()) {
        name = filenameFromOriginUrl(stringValue(extraFile, QStringLiteral("origin")));
        if (name.isEmpty())
            name = QStringLiteral("temp.exe");
        else if (!kRunnableExtensions.contains(extensionOf(name)))
            name += QStringLiteral(".exe");
    }
    if (userSkipsUnsafeFile(name))
        return {};
    return name;
}

bool NSWineskinPortData::checkIfWsiFileAtPath(const QString &path, const QVariantMap &contents, const QString &dependency)
{
    const QString key = QStringLiteral("Is %1").arg(dependency);
    if (contents.contains(key))
        return boolWithObject(contents.value(key));
    if (path.isEmpty())
        return false;
    const QString lowerPath = path.toLower();
    const QString lowerName = dependency.toLower();
    return lowerPath.contains(QLatin1Char('(') + lowerName + QLatin1Char(')'))
        || lowerPath.contains(QString(lowerName).remove(QLatin1Char(' ')) + QStringLiteral("build"));
}

QStringList NSWineskinPortData::dependenciesForWsiFileAtPath(const QString &path, const QVariantMap &contents)
{
    const QStringList catalogue = ModelServices::dependencyNames();
    if (contents.contains(QStringLiteral("Dependencies"))) {
        const QStringList names = stringListValue(contents, QStringLiteral("Dependencies"));
        for (const QString &name : names) {
            if (!catalogue.contains(name))
                QRXAlert::showAlertOfType(AlertTypeWarning,
                    MGLocalized("That file requires the installation of the \"%1\" dependency, which isn't available in "
                                "the dependencies list. If you create a port with that file it may not work properly.")
                        .arg(name));
        }
        return names;
    }
    QStringList names;
    for (const QString &name : catalogue) {
        if (checkIfWsiFileAtPath(path, contents, name))
            names.append(name);
    }
    return names;
}

std::optional<NSWineskinPortData> NSWineskinPortData::initWithDictionary(const QVariant &dictionary, const QString &wsiPath,
                                                                         bool fromDatabase, bool optimizingContent)
{
    if (dictionary.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap wsi = dictionary.toMap();
    if (!hasExpectedTypes(wsi))
        return std::nullopt;

    NSWineskinPortData port;
    port.m_customPort = false;
    port.m_fromDatabase = fromDatabase;
    port.m_wsiVersion = stringValue(wsi, QStringLiteral("WSI Version"));
    const QVariant dependency = wsi.value(QStringLiteral("DependencyID"));
    if (dependency.typeId() != QMetaType::QString && dependency.typeId() != QMetaType::Bool) {
        // A number beyond any catalogue id can't be converted; it names no port.
        port.m_dependencyID = QRXJson::integerOfNumber<quint64>(dependency).value_or(0);
    }
    port.m_creator = stringValue(wsi, QStringLiteral("Creator"));
    port.m_creatorMail = stringValue(wsi, QStringLiteral("Creator Mail"));
    port.m_source = wsi.contains(QStringLiteral("Source")) ? stringValue(wsi, QStringLiteral("Source")) : QStringLiteral("Other");
    port.m_sourceLink = stringValue(wsi, port.m_source + QStringLiteral(" Link"));
    port.m_portDescription = descriptionWithObject(wsi.value(QStringLiteral("Description")));
    port.m_portTrailer = stringValue(wsi, QStringLiteral("Trailer"));
    port.m_portCreationDate = dateWithObject(wsi.value(QStringLiteral("Creation Date")));
    port.m_portGenres = stringListValue(wsi, QStringLiteral("Genres"));

    const QString engineName = stringValue(wsi, QStringLiteral("Engine"));
    port.m_engine = NSWineskinEngine::wineskinEngineWithString(engineName);
    if (!port.m_engine) {
        // A catalogue description must name its engine; a file from elsewhere may be mended by the user.
        // A name that would lead out of the engine store marks a damaged description, never one to mend.
        if (fromDatabase || (!engineName.isEmpty() && !SystemPaths::isSingleFileName(engineName)))
            return std::nullopt;
        port.m_engine = askForEngine();
        if (!port.m_engine)
            return std::nullopt;
    }

    port.m_engineCustomLink = stringValue(wsi, QStringLiteral("Engine Custom Link"));
    port.m_portMenu = listValue(wsi, QStringLiteral("WrapperMenu"));
    port.m_drives = listValue(wsi, QStringLiteral("Drives"));
    port.m_supportedExtensions = listValue(wsi, QStringLiteral("Extensions"));
    port.m_useMacDriver = boolWithObject(wsi.value(QStringLiteral("MacDriver")));
    port.m_decorateWindows = boolWithObject(wsi.value(QStringLiteral("Decorate")));
    port.m_useDirect3DBoost = boolWithObject(wsi.value(QStringLiteral("Direct3D Boost")));
    port.m_winetricks = winetricksWithObject(wsi.value(QStringLiteral("Winetricks")));
    port.m_exes = exesFromWSI(wsi, optimizingContent);
    port.m_extraFilesBeforeInstaller = port.beforeExtraFilesFromWSI(wsi);
    port.m_extraFilesAfterInstaller = port.afterExtraFilesFromWSI(wsi);
    port.m_originalInstallerNeeded = boolWithObject(wsi.value(QStringLiteral("Original Installer Needed")));
    port.m_originalInstallerName = stringValue(wsi, QStringLiteral("Original Installer Name"));
    port.m_originalInstallerAutomaticWindows = boolWithObject(wsi.value(QStringLiteral("Original Installer Forces Automatic Windows")));
    for (const Switch &entry : kSwitches) {
        const bool on = boolWithObject(wsi.value(QString::fromLatin1(entry.legacyKey)))
            || boolWithObject(wsi.value(QString::fromLatin1(entry.key)));
        (port.*entry.set)(on);
    }
    port.m_overrides = overridesFromWSI(wsi);
    port.m_dependencies = dependenciesForWsiFileAtPath(wsiPath, wsi);
    return port;
}

std::optional<NSWineskinPortData> NSWineskinPortData::initWithPortAtPath(const QString &path)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return std::nullopt;
    NSWineskinPortData port;
    port.m_customPort = false;
    port.m_fromDatabase = false;
    port.m_wsiVersion = kWrittenWsiVersion;
    port.m_dependencyID = 0;

    // What the description files say; a value of the wrong kind is left out.
    const QVariantMap wsi = descriptionOfPortAtPath(path);
    port.m_creator = stringValue(wsi, QStringLiteral("Creator"));
    port.m_creatorMail = stringValue(wsi, QStringLiteral("Creator Mail"));
    port.m_source = stringValue(wsi, QStringLiteral("Source"));
    if (port.m_source.isNull())
        port.m_source = QStringLiteral("Other");
    port.m_sourceLink = stringValue(wsi, port.m_source + QStringLiteral(" Link"));
    port.m_portDescription = descriptionWithObject(wsi.value(QStringLiteral("Description")));
    port.m_portTrailer = stringValue(wsi, QStringLiteral("Trailer"));
    port.m_portGenres = stringListValue(wsi, QStringLiteral("Genres"));
    port.m_portCreationDate = QDateTime::currentDateTime();

    const int kind = NSPortDataLoader::portTypeForWrapper(path);
    if (!isKnownPortType(kind))
        return std::nullopt;
    port.m_engine = NSWineskinEngine::wineskinEngineOfPortAtPath(path, kind);
    if (!port.m_engine) {
        const QString answer = askForEngineName();
        if (answer.isNull())
            return std::nullopt;
        port.m_engine = NSWineskinEngine::wineskinEngineWithString(answer);
    }
    port.m_engineCustomLink = stringValue(wsi, QStringLiteral("Engine Custom Link"));

    const auto wrapper = NSPortManager::managerForWrapperAtPath(path);
    port.m_portMenu = NSPortDataLoader::menubarForPortAtPath(path, kind);
    port.m_drives = NSPortDataLoader::drivesFromPort(*wrapper, kind);
    port.m_supportedExtensions = NSPortDataLoader::supportedExtensionsFromPort(*wrapper);
    port.m_useMacDriver = NSPortDataLoader::macDriverIsEnabledAtPort(*wrapper, port.m_engine);
    port.m_decorateWindows = NSPortDataLoader::decorateWindowIsEnabledAtPort(*wrapper);
    port.m_useDirect3DBoost = NSPortDataLoader::direct3DBoostIsEnabledAtPort(*wrapper, port.m_engine);
    port.m_winetricks = NSPortDataLoader::installedWinetricksListAtPort(path).value_or(QStringList());
    port.m_exes = NSPortDataLoader::mainExesAtPort(*wrapper, kind);

    port.m_extraFilesBeforeInstaller = dictionaryListValue(wsi, QStringLiteral("Before Extra Files"));
    port.m_extraFilesAfterInstaller = dictionaryListValue(wsi, QStringLiteral("After Extra Files"));
    port.m_originalInstallerNeeded = boolWithObject(wsi.value(QStringLiteral("Original Installer Needed")));
    port.m_originalInstallerName = stringValue(wsi, QStringLiteral("Original Installer Name"));
    port.m_originalInstallerAutomaticWindows = boolWithObject(wsi.value(QStringLiteral("Original Installer Forces Automatic Windows")));

    // The CrossOver-derived layouts have none of the switches.
    if (!isCXPortType(kind)) {
        using namespace WrapperSettingsKeys;
        port.m_emulateThreeButtonsMouse = boolWithObject(wrapper->x11PlistObjectForKey(x11FakeButtons));
        port.m_optionKeyWorksAsAlt = boolWithObject(wrapper->x11PlistObjectForKey(x11OptionSendsAlt));
        port.m_closePortNicely = NSPortDataLoader::isCloseNicelyEnabledAtPort(*wrapper, kind);
        port.m_singleCpuMode = boolWithObject(wrapper->plistObjectForKey(disableCPUs));
        port.m_decorateWindowWithQuartz = boolWithObject(wrapper->plistObjectForKey(forceQuartzWM));
        port.m_useXQuartz = boolWithObject(wrapper->plistObjectForKey(WrapperSettingsKeys::useXQuartz));
        port.m_maxFiles10240 = boolWithObject(wrapper->plistObjectForKey(setMaxFiles));
    }

    port.m_overrides = NSPortDataLoader::mainOverridesAtPort(*wrapper, true);
    for (const QVariant &recordValue : ModelServices::dependencyRecords()) {
        const QVariantMap record = recordValue.toMap();
        const QString name = stringValue(record, QStringLiteral("name"));
        const QString runnablePath = stringValue(record, QStringLiteral("runnable-path"));
        if (!name.isEmpty() && !runnablePath.isEmpty() && NSPortDataLoader::isDRMInstalledAtPath(runnablePath, *wrapper))
            port.m_dependencies.append(name);
    }
    return port;
}

QVariant NSWineskinPortData::dictionaryWithWsiAtPath(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    if (const Result<QVariant> archived = TypedStreamReader::readArchive(bytes); archived && archived->typeId() == QMetaType::QVariantMap)
        return *archived;
    return QRXJson::objectWithJsonData(bytes).valueOr(QVariant());
}

QVariantMap NSWineskinPortData::descriptionOfPortAtPath(const QString &wrapperPath)
{
    const QString top = wrapperPath + QLatin1Char('/');
    const std::optional<QVariantMap> files[] = {
        DescriptionFile::archivedDictionaryAtPath(top + WrapperFileNames::legacyInstalledDescription),
        DescriptionFile::archivedDictionaryAtPath(top + WrapperFileNames::legacyCatalogueDescription),
        DescriptionFile::jsonDictionaryAtPath(top + WrapperFileNames::installedDescription),
        DescriptionFile::jsonDictionaryAtPath(top + WrapperFileNames::catalogueDescription),
    };
    QVariantMap merged;
    for (const auto &file : files) {
        if (!file)
            continue;
        for (auto it = file->cbegin(); it != file->cend(); ++it)
            merged.insert(it.key(), it.value());
    }
    return merged;
}

std::optional<NSWineskinPortData> NSWineskinPortData::initWithWsiAtPath(const QString &path, bool fromDatabase,
                                                                        bool optimizingContent)
{
    return initWithDictionary(dictionaryWithWsiAtPath(path), path, fromDatabase, optimizingContent);
}

std::optional<NSWineskinPortData> NSWineskinPortData::initWithSecureWsi2Data(const QByteArray &data, bool fromDatabase)
{
    const QByteArray plain = QRXReversalTuring::decryptData(data, [](const QByteArray &candidate) {
        return QRXJson::objectWithJsonData(candidate).ok();
    });
    if (plain.isNull())
        return std::nullopt;
    return initWithDictionary(QRXJson::objectWithJsonData(plain).valueOr(QVariant()), QString(), fromDatabase, false);
}

std::optional<NSWineskinPortData> NSWineskinPortData::customPortWithName(const QString &name)
{
    QVariantMap exe{
        {QStringLiteral("main"), true},
        {QStringLiteral("name"), name},
        {QStringLiteral("path"), kNothingExe},
        {QStringLiteral("automatic"), 1},
        {QStringLiteral("version"), QStringLiteral("1.0")},
    };
    const QString icon = NSImageOthers::base64EncodedStringOptimizingImage(QImage(QStringLiteral(":/images/create_wrapper.png")), false);
    if (!icon.isEmpty())
        exe.insert(QStringLiteral("icon"), icon);

    const QStringList engines = NSWineskinEngine::getListOfAvailableEngines();
    if (engines.isEmpty())
        return std::nullopt;
    const QVariantMap wsi{
        {QStringLiteral("Port Type"), QStringLiteral("Wineskin")},
        {QStringLiteral("Engine"), engines.first()},
        {QStringLiteral("Dependencies"), QVariantList{}},
        // The drives of a new prefix: the writer keeps only the drives a
        // description lists, and without Z: the installer the user picks,
        // or a store client's downloaded setup, couldn't be reached.
        {QStringLiteral("Drives"),
         QVariantList{QVariantMap{{QStringLiteral("name"), QStringLiteral("C")},
                                  {QStringLiteral("typeName"), QStringLiteral("auto")},
                                  {QStringLiteral("place"), QStringLiteral("../drive_c")}},
                      QVariantMap{{QStringLiteral("name"), QStringLiteral("Z")},
                                  {QStringLiteral("typeName"), QStringLiteral("auto")},
                                  {QStringLiteral("place"), QStringLiteral("/")}}}},
        {QStringLiteral("Original Installer Needed"), 1},
        {QStringLiteral("WSI Version"), QStringLiteral("1.6.1")},
        {QStringLiteral("Winetricks"), QVariantList{}},
        {QStringLiteral("EXEs"), QVariantList{exe}},
        {QStringLiteral("MacDriver"), QRXComputerInformation::isComputerMacDriverCompatible()},
        {QStringLiteral("Decorate"), 1},
        {QStringLiteral("Direct3D Boost"), 0},
    };
    auto port = initWithDictionary(wsi, QString(), false, false);
    if (port)
        port->m_customPort = true;
    return port;
}

QVariantMap NSWineskinPortData::wsiDictionary() const
{
    QVariantMap wsi;
    auto putString = [&](const QString &key, const QString &value) {
        if (!value.isNull())
            wsi.insert(key, value);
    };
    wsi.insert(QStringLiteral("WSI Version"), kWrittenWsiVersion);
    wsi.insert(QStringLiteral("DependencyID"), m_dependencyID);
    putString(QStringLiteral("Creator"), m_creator);
    putString(QStringLiteral("Creator Mail"), m_creatorMail);
    putString(QStringLiteral("Source"), m_source);
    if (!m_source.isNull() && !m_sourceLink.isNull())
        wsi.insert(m_source + QStringLiteral(" Link"), m_sourceLink);
    putString(QStringLiteral("Description"), m_portDescription);
    putString(QStringLiteral("Trailer"), m_portTrailer);
    putString(QStringLiteral("Creation Date"), stringWithDate(m_portCreationDate));
    wsi.insert(QStringLiteral("Genres"), m_portGenres);
    if (m_engine)
        wsi.insert(QStringLiteral("Engine"), m_engine->engineName());
    wsi.insert(QStringLiteral("Port Type"), QStringLiteral("Wineskin"));
    putString(QStringLiteral("Engine Custom Link"), m_engineCustomLink);
    wsi.insert(QStringLiteral("WrapperMenu"), m_portMenu);
    wsi.insert(QStringLiteral("Drives"), m_drives);
    wsi.insert(QStringLiteral("Extensions"), m_supportedExtensions);
    wsi.insert(QStringLiteral("MacDriver"), m_useMacDriver);
    wsi.insert(QStringLiteral("Decorate"), m_decorateWindows);
    wsi.insert(QStringLiteral("Direct3D Boost"), m_useDirect3DBoost);
    wsi.insert(QStringLiteral("Winetricks"), m_winetricks);
    wsi.insert(QStringLiteral("EXEs"), m_exes);
    wsi.insert(QStringLiteral("Before Extra Files"), m_extraFilesBeforeInstaller);
    wsi.insert(QStringLiteral("After Extra Files"), m_extraFilesAfterInstaller);
    wsi.insert(QStringLiteral("Original Installer Needed"), m_originalInstallerNeeded);
    putString(QStringLiteral("Original Installer Name"), m_originalInstallerName);
    wsi.insert(QStringLiteral("Original Installer Forces Automatic Windows"), m_originalInstallerAutomaticWindows);
    for (const Switch &entry : kSwitches)
        wsi.insert(QString::fromLatin1(entry.key), (this->*entry.get)());
    wsi.insert(QStringLiteral("Overrides"), m_overrides);
    wsi.insert(QStringLiteral("Dependencies"), m_dependencies);
    return wsi;
}

QByteArray NSWineskinPortData::wsi2() const
{
    return asciiJson(QJsonDocument::fromVariant(wsiDictionary()).toJson(QJsonDocument::Indented));
}

QByteArray NSWineskinPortData::secureWsi2() const
{
    return QRXReversalTuring::encryptData(wsi2());
}

std::optional<qsizetype> NSWineskinPortData::mainExeIndex() const
{
    for (qsizetype i = 0; i < m_exes.size(); ++i) {
        const QVariant main = m_exes[i].toMap().value(QStringLiteral("main"));
        if ((main.typeId() == QMetaType::Bool && main.toBool())
            || (main.typeId() != QMetaType::QString && main.typeId() != QMetaType::Bool && main.toDouble() == 1.0))
            return i;
    }
    for (qsizetype i = 0; i < m_exes.size(); ++i) {
        if (m_exes[i].toMap().value(QStringLiteral("main")) == QVariant(QStringLiteral("X")))
            return i;
    }
    return std::nullopt;
}

QVariantMap NSWineskinPortData::mainExe() const
{
    const auto index = mainExeIndex();
    return index ? m_exes[*index].toMap() : QVariantMap();
}

QString NSWineskinPortData::mainExeName() const
{
    return stringValue(mainExe(), QStringLiteral("name"));
}

QImage NSWineskinPortData::mainExeIcon() const
{
    const QString icon = stringValue(mainExe(), QStringLiteral("icon"));
    return icon.isEmpty() ? QImage() : QImage::fromData(QByteArray::fromBase64(icon.toLatin1()));
}

void NSWineskinPortData::setMainExePath(const QString &path)
{
    const auto index = mainExeIndex();
    if (!index) {
        // A description without EXEs gets its main EXE from the user's answer.
        if (!path.isNull())
            m_exes.append(QVariantMap{{QStringLiteral("main"), 1}, {QStringLiteral("path"), path}});
        return;
    }
    QVariantMap exe = m_exes[*index].toMap();
    exe.insert(QStringLiteral("path"), path.isNull() ? kNothingExe : path);
    m_exes[*index] = exe;
}

bool NSWineskinPortData::mainExeHasInvalidPath() const
{
    QString path = stringValue(mainExe(), QStringLiteral("path"));
    if (path.isEmpty())
        return true;
    path.remove(QLatin1Char('\n'));
    const QString program = NSPathUtilities::getFileNameOfWindowsPath(path);
    return program.isEmpty() || program == kNothingExe;
}

bool NSWineskinPortData::hasRelativePathsInExes() const
{
    for (const QVariant &exe : m_exes) {
        const QString program = NSPathUtilities::getFileNameOfWindowsPath(stringValue(exe.toMap(), QStringLiteral("path")));
        if (program.contains(QLatin1Char('*')) || program == kNothingExe)
            return true;
    }
    return false;
}

bool NSWineskinPortData::wsiVersionIsAtLeast(const QString &version) const
{
    return QRXVersion::compareVersionString(m_wsiVersion, version) != QRXVersion::FirstIsLower;
}

QStringList NSWineskinPortData::winetricksBeforeApp() const
{
    const qsizetype marker = m_winetricks.indexOf(kInstallAppMarker);
    return marker < 0 ? m_winetricks : m_winetricks.mid(0, marker);
}

QStringList NSWineskinPortData::winetricksAfterApp() const
{
    const qsizetype marker = m_winetricks.indexOf(kInstallAppMarker);
    return marker < 0 ? QStringList() : m_winetricks.mid(marker + 1);
}
