#include "editing/NSWrapperDiff.h"

#include "editing/NSWrapperDiffSettingsMatrix.h"
#include "editing/NSWrapperDiffWindow.h"
#include "model/NSWineRegistry.h"
#include "platform/Localization.h"
#include "platform/PropertyList.h"
#include "platform/QRXAlert.h"
#include "platform/QRXFilePanel.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QHash>
#include <QJsonValue>
#include <QRegularExpression>
#include <QSet>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace {

const QString kMenuScriptsFolder = QStringLiteral("/Contents/Resources/WineskinMenuScripts/");
const QString kRegistrySuffix = QStringLiteral(".reg");

bool isOn(const QVariantMap &settings, const char *title)
{
    return settings.value(MGLocalized(title)).toInt() == 1;
}

QString lastComponent(const QString &path)
{
    return path.section(QLatin1Char('/'), -1, -1, QString::SectionSkipEmpty);
}

// The names in a folder, as they are on disk, links not followed.
QStringList entryNames(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                               QDir::NoSort);
    std::sort(names.begin(), names.end());
    return names;
}

enum class Kind { Missing, Link, Folder, File, Other };

Kind kindOf(const QString &path, struct stat &info)
{
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return Kind::Missing;
    if (S_ISLNK(info.st_mode))
        return Kind::Link;
    if (S_ISDIR(info.st_mode))
        return Kind::Folder;
    if (S_ISREG(info.st_mode))
        return Kind::File;
    return Kind::Other;
}

QByteArray linkTarget(const QString &path)
{
    QByteArray target(4096, '\0');
    const ssize_t size = ::readlink(QFile::encodeName(path).constData(), target.data(), target.size());
    return size < 0 ? QByteArray() : target.left(size);
}

bool sameContents(const QString &first, const QString &second)
{
    QFile a(first), b(second);
    if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly))
        return false;
    constexpr qint64 chunk = 256 * 1024;
    QByteArray bufferA(chunk, Qt::Uninitialized), bufferB(chunk, Qt::Uninitialized);
    for (;;) {
        const qint64 readA = a.read(bufferA.data(), chunk);
        const qint64 readB = b.read(bufferB.data(), chunk);
        if (readA != readB || readA < 0)
            return false;
        if (readA == 0)
            return true;
        if (std::memcmp(bufferA.constData(), bufferB.constData(), size_t(readA)) != 0)
            return false;
    }
}

struct Walk
{
    QString first;
    QString second;
    QVariantMap settings;
    bool registriesOnly = false;
    const NSWrapperDiff::CancelFlag *cancel = nullptr;
    NSWrapperDiff::ProgressHandler progress;
    qint64 examined = 0;
    QStringList firstOnly;
    QStringList secondOnly;
    QMap<QString, QString> differing;

    bool cancelled() const { return cancel && cancel->load(); }

    void keepOnly(QStringList &list, const QString &relative)
    {
        if (!registriesOnly && !NSWrapperDiff::shouldPathBeIgnored(relative, settings))
            list.append(relative);
    }

    void keepDiffering(const QString &relative)
    {
        if (!NSWrapperDiff::shouldPathBeIgnored(relative, settings))
            differing.insert(relative, relative);
    }

    void folder(const QString &relative)
    {
        const QStringList firstNames = entryNames(first + relative);
        const QStringList secondNames = entryNames(second + relative);
        QStringList names = firstNames + secondNames;
        std::sort(names.begin(), names.end());
        names.erase(std::unique(names.begin(), names.end()), names.end());
        for (const QString &name : names) {
            if (cancelled())
                return;
            const QString path = relative + QLatin1Char('/') + name;
            if (progress && (++examined % 64) == 0)
                progress(examined);
            // Everything below an ignored folder is ignored too: no need to
            // look inside it (a prefix's drive_c holds most of its files).
            if (NSWrapperDiff::shouldPathBeIgnored(path + QLatin1Char('/'), settings))
                continue;
            struct stat a = {}, b = {};
            const Kind kindA = kindOf(first + path, a);
            const Kind kindB = kindOf(second + path, b);
            if (kindB == Kind::Missing) {
                keepOnly(firstOnly, path);
            } else if (kindA == Kind::Missing) {
                keepOnly(secondOnly, path);
            } else if (kindA != kindB) {
                if (!registriesOnly)
                    keepDiffering(path);
            } else if (kindA == Kind::Folder) {
                folder(path);
            } else if (kindA == Kind::Link) {
                if (!registriesOnly && linkTarget(first + path) != linkTarget(second + path))
                    keepDiffering(path);
            } else if (kindA == Kind::File) {
                if (registriesOnly && !path.endsWith(kRegistrySuffix))
                    continue;
                if (a.st_size != b.st_size || !sameContents(first + path, second + path))
                    keepDiffering(path);
            }
        }
    }
};

QString readText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(file.readAll());
}

// The registry reader doesn't find the default value by its listed name "@".
QString registryValue(const QString &name, const QString &entries)
{
    if (name != QLatin1String("@"))
        return NSWineRegistry::getValueForKeyFromRegistryEntries(name, entries);
    for (const QString &line : entries.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("@=")))
            return line.mid(2);
    }
    return {};
}

QString format(const char *text)
{
    return MGLocalized(text);
}

// A registry file's sections in file order, each header once, and where to
// find each by its folded header.
struct RegistrySections
{
    std::vector<NSWineRegistry::Section> sections;
    QHash<QByteArray, std::size_t> byHeader;

    explicit RegistrySections(const QString &path)
    {
        // Read from the bytes alone: a registry opened on the file would
        // leave its tracker in the wrapper being compared.
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            sections = NSWineRegistry::sectionsWithEntriesOfText(file.readAll());
        byHeader.reserve(qsizetype(sections.size()));
        for (std::size_t i = 0; i < sections.size(); ++i)
            byHeader.insert(sections[i].foldedHeader, i);
    }
    const NSWineRegistry::Section *find(const NSWineRegistry::Section &other) const
    {
        const auto it = byHeader.constFind(other.foldedHeader);
        return it == byHeader.cend() ? nullptr : &sections[*it];
    }
};

void registryLines(QStringList &lines, const QString &fileName, const QString &firstPath, const QString &secondPath,
                   const QString &firstName, const QString &secondName, const QVariantMap &settings)
{
    const RegistrySections first(firstPath);
    const RegistrySections second(secondPath);

    const auto onlyLines = [&](const RegistrySections &these, const RegistrySections &other, const char *lineFormat,
                               const QString &wrapperName) {
        for (const NSWineRegistry::Section &section : these.sections) {
            if (other.find(section) || NSWrapperDiff::shouldRegistryBeIgnored(section.header, settings))
                continue;
            for (const QString &name : NSWineRegistry::getKeysFromRegistryEntries(section.entries))
                lines.append(format(lineFormat).arg(fileName, section.header, wrapperName, name,
                                                    registryValue(name, section.entries)));
        }
    };
    onlyLines(first, second, "In %1, in the registry entry %2, only the first wrapper (%3) has \"%4\"=%5", firstName);
    onlyLines(second, first, "In %1, in the registry entry %2, only the second wrapper (%3) has \"%4\"=%5", secondName);

    for (const NSWineRegistry::Section &section : first.sections) {
        const NSWineRegistry::Section *counterpart = second.find(section);
        if (!counterpart || section.entries == counterpart->entries
            || NSWrapperDiff::shouldRegistryBeIgnored(section.header, settings))
            continue;
        const QString &header = section.header;
        const QString &firstEntries = section.entries;
        const QString &secondEntries = counterpart->entries;
        QStringList names = NSWineRegistry::getKeysFromRegistryEntries(firstEntries);
        for (const QString &name : NSWineRegistry::getKeysFromRegistryEntries(secondEntries)) {
            if (!names.contains(name))
                names.append(name);
        }
        for (const QString &name : names) {
            const QString firstValue = registryValue(name, firstEntries);
            const QString secondValue = registryValue(name, secondEntries);
            if (firstValue == secondValue)
                continue;
            if (!firstValue.isNull())
                lines.append(format("In %1, in the registry entry %2, the first wrapper (%3) has \"%4\"=%5")
                                 .arg(fileName, header, firstName, name, firstValue));
            if (!secondValue.isNull())
                lines.append(format("In %1, in the registry entry %2, the second wrapper (%3) has \"%4\"=%5")
                                 .arg(fileName, header, secondName, name, secondValue));
        }
    }
}

bool sameValue(const QVariant &first, const QVariant &second)
{
    return first.metaType() == second.metaType() && first == second;
}

void plistLines(QStringList &lines, const QString &fileName, const QString &firstPath, const QString &secondPath,
                const QString &firstName, const QString &secondName)
{
    const QVariantMap first = PropertyList::readDictionaryFromFile(firstPath).valueOr(QVariantMap());
    const QVariantMap second = PropertyList::readDictionaryFromFile(secondPath).valueOr(QVariantMap());
    const char *firstFormat = "In %1, the first wrapper (%2) has \"%3\" equals to \"%4\"";
    const char *secondFormat = "In %1, the second wrapper (%2) has \"%3\" equals to \"%4\"";
    for (auto it = first.cbegin(); it != first.cend(); ++it) {
        if (!second.contains(it.key()))
            lines.append(format(firstFormat).arg(fileName, firstName, it.key(), NSWrapperDiff::textForm(it.value())));
    }
    for (auto it = second.cbegin(); it != second.cend(); ++it) {
        if (!first.contains(it.key()))
            lines.append(format(secondFormat).arg(fileName, secondName, it.key(), NSWrapperDiff::textForm(it.value())));
    }
    for (auto it = first.cbegin(); it != first.cend(); ++it) {
        if (!second.contains(it.key()) || sameValue(it.value(), second.value(it.key())))
            continue;
        lines.append(format(firstFormat).arg(fileName, firstName, it.key(), NSWrapperDiff::textForm(it.value())));
        lines.append(format(secondFormat).arg(fileName, secondName, it.key(), NSWrapperDiff::textForm(second.value(it.key()))));
    }
}

} // namespace

QString NSWrapperDiff::textForm(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::QVariantMap:
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
        return QString::fromUtf8(QJsonDocument::fromVariant(value).toJson(QJsonDocument::Compact));
    case QMetaType::QByteArray:
        return QStringLiteral("<%1>").arg(QString::fromLatin1(value.toByteArray().toHex()));
    default:
        return value.toString();
    }
}

bool NSWrapperDiff::shouldPathBeIgnored(const QString &relativePath, const QVariantMap &settings)
{
    static const QStringList always{QStringLiteral("/Contents/Resources/drive_c/"), QStringLiteral("/drive_c/"),
                                    QStringLiteral("/Contents/Frameworks/wswine.bundle/bin")};
    static const QStringList logs{QStringLiteral("/Contents/Resources/Logs/"),
                                  QStringLiteral("/Contents/Resources/winetricks.log"),
                                  QStringLiteral("/Contents/Resources/install.log")};
    const auto startsWithAny = [&relativePath](const QStringList &prefixes) {
        return std::any_of(prefixes.begin(), prefixes.end(),
                           [&relativePath](const QString &prefix) { return relativePath.startsWith(prefix); });
    };
    if (startsWithAny(always))
        return true;
    if (isOn(settings, kIgnoreLogFiles) && startsWithAny(logs))
        return true;
    if (isOn(settings, kIgnoreShortcutFiles) && relativePath.endsWith(QLatin1String(".lnk")))
        return true;
    if (relativePath == QLatin1String("/.marrowgate")
        || relativePath == QLatin1String("/Contents/Resources/dosdevices/c:/windows/system32/.etagworram"))
        return true;
    // The trackers that this program's own handles keep in a wrapper.
    return relativePath == QLatin1String("/.mg_manager") || relativePath.startsWith(QLatin1String("/Contents/.mg_tracker_"));
}

bool NSWrapperDiff::shouldRegistryBeIgnored(const QString &header, const QVariantMap &settings)
{
    static const QStringList irrelevant{
        QStringLiteral("[Console]"),
        QStringLiteral("[Control Panel\\\\International]"),
        QStringLiteral("[Software\\\\Classes\\\\"),
        QStringLiteral("[Software\\\\Microsoft\\\\Cryptography"),
        QStringLiteral("[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Explorer\\\\"),
        QStringLiteral("[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Internet Settings\\\\"),
        QStringLiteral("[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Telephony\\\\"),
        QStringLiteral("[Software\\\\Microsoft\\\\Windows NT\\\\CurrentVersion\\\\Time Zones\\\\"),
        QStringLiteral("[Software\\\\Wine\\\\MenuFiles]"),
        QStringLiteral("[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\"),
        QStringLiteral("[System\\\\CurrentControlSet\\\\"),
        QStringLiteral("[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\MMDevices\\\\")};
    static const QStringList installer{
        QStringLiteral("[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Installer\\\\UserData\\\\")};
    static const QStringList fonts{QStringLiteral("[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Fonts]"),
                                   QStringLiteral("[Software\\\\Microsoft\\\\Windows NT\\\\CurrentVersion\\\\Fonts]"),
                                   QStringLiteral("[Software\\\\Wine\\\\Fonts\\\\External Fonts]")};
    static const QStringList extensions{QStringLiteral("[Software\\\\Wine\\\\FileOpenAssociations\\\\")};
    const auto startsWithAny = [&header](const QStringList &prefixes) {
        return std::any_of(prefixes.begin(), prefixes.end(),
                           [&header](const QString &prefix) { return header.startsWith(prefix); });
    };
    return (isOn(settings, kIgnoreIrrelevantRegistries) && startsWithAny(irrelevant))
        || (isOn(settings, kIgnoreInstallerRegistries) && startsWithAny(installer))
        || (isOn(settings, kIgnoreFontsRegistries) && startsWithAny(fonts))
        || (isOn(settings, kIgnoreExtensionsRegistries) && startsWithAny(extensions));
}

void NSWrapperDiff::differencesBetweenFirstWrapper(const QString &firstWrapper, const QString &secondWrapper,
                                                   const QVariantMap &settings,
                                                   const DifferencesHandler &completionHandler,
                                                   const CancelFlag *cancel, const ProgressHandler &progress)
{
    Walk walk;
    walk.first = QDir::cleanPath(firstWrapper);
    walk.second = QDir::cleanPath(secondWrapper);
    walk.settings = settings;
    walk.registriesOnly = isOn(settings, kCompareRegistriesOnly);
    walk.cancel = cancel;
    walk.progress = progress;
    walk.folder(QString());
    if (walk.cancelled())
        return;
    if (progress)
        progress(walk.examined);
    if (completionHandler)
        completionHandler(walk.firstOnly, walk.secondOnly, walk.differing);
}

QMap<QString, QString> NSWrapperDiff::differsWithDifferentPathsFromFirstWrapperPaths(QStringList &firstOnly,
                                                                                     QStringList &secondOnly)
{
    const auto entryName = [](const QString &path) -> std::optional<QString> {
        const QString name = lastComponent(path);
        const qsizetype dashes = name.indexOf(QLatin1String("--"));
        if (dashes < 0)
            return std::nullopt;
        return name.mid(dashes + 2);
    };
    QMap<QString, QString> pairs;
    for (qsizetype i = 0; i < firstOnly.size();) {
        const QString firstPath = firstOnly.at(i);
        const auto firstName = firstPath.startsWith(kMenuScriptsFolder) ? entryName(firstPath) : std::nullopt;
        qsizetype match = -1;
        if (firstName) {
            for (qsizetype j = 0; j < secondOnly.size() && match < 0; ++j) {
                if (secondOnly.at(j).startsWith(kMenuScriptsFolder) && entryName(secondOnly.at(j)) == firstName)
                    match = j;
            }
        }
        if (match < 0) {
            ++i;
            continue;
        }
        pairs.insert(firstPath, secondOnly.takeAt(match));
        firstOnly.removeAt(i);
    }
    return pairs;
}

QStringList NSWrapperDiff::listDiffersBetweenWrappers(const QMap<QString, QString> &differing,
                                                      const QString &firstWrapper, const QString &secondWrapper,
                                                      const QVariantMap &settings)
{
    const QString firstName = lastComponent(firstWrapper);
    const QString secondName = lastComponent(secondWrapper);
    const bool registriesOnly = isOn(settings, kCompareRegistriesOnly);
    QStringList lines;
    for (auto it = differing.cbegin(); it != differing.cend(); ++it) {
        const QString firstPath = firstWrapper + it.key();
        const QString secondPath = secondWrapper + it.value();
        const QString fileName = lastComponent(it.key());
        if (it.key().endsWith(kRegistrySuffix)) {
            registryLines(lines, fileName, firstPath, secondPath, firstName, secondName, settings);
        } else if (registriesOnly) {
            continue;
        } else if (it.key().endsWith(QLatin1String(".plist"))) {
            plistLines(lines, fileName, firstPath, secondPath, firstName, secondName);
        } else if (it.key().startsWith(kMenuScriptsFolder)) {
            if (readText(firstPath) != readText(secondPath))
                lines.append(format("In %1, both wrappers have different contents").arg(fileName));
        } else {
            lines.append(format("\"%1\" is different in both wrappers").arg(fileName));
        }
    }
    return lines;
}

std::optional<QStringList> NSWrapperDiff::reportLinesForWrappers(const QString &firstWrapper,
                                                                 const QString &secondWrapper,
                                                                 const QVariantMap &settings, const CancelFlag *cancel,
                                                                 const ProgressHandler &progress)
{
    std::optional<QStringList> report;
    differencesBetweenFirstWrapper(
        firstWrapper, secondWrapper, settings,
        [&](const QStringList &firstFound, const QStringList &secondFound, const QMap<QString, QString> &found) {
            QStringList firstOnly = firstFound;
            QStringList secondOnly = secondFound;
            QMap<QString, QString> differing = found;
            differing.insert(differsWithDifferentPathsFromFirstWrapperPaths(firstOnly, secondOnly));
            QStringList lines = listDiffersBetweenWrappers(differing, QDir::cleanPath(firstWrapper),
                                                           QDir::cleanPath(secondWrapper), settings);
            if (!isOn(settings, kCompareRegistriesOnly)) {
                for (const QString &path : firstOnly)
                    lines.append(format("\"%1\" only exists in the first wrapper (%2)").arg(path, lastComponent(firstWrapper)));
                for (const QString &path : secondOnly)
                    lines.append(format("\"%1\" only exists in the second wrapper (%2)").arg(path, lastComponent(secondWrapper)));
            }
            report = lines;
        },
        cancel, progress);
    return report;
}

QStringList NSWrapperDiff::pathOfWrappersSelectedWithOpenPanelWithTitle(const QString &title)
{
    QRXFilePanelRequest request;
    request.title = title;
    request.allowedFileTypes = {QStringLiteral("app")};
    request.canChooseFiles = true;
    request.canChooseDirectories = false;
    request.allowsMultipleSelection = true;
    request.treatsPackagesAsDirectories = false;
    return QRXFilePanel::runBackgroundThreadModalWithOpenPanel(request);
}

void NSWrapperDiff::pathOfWrappersSelectedWithOpenPanelCompletionHandler(
    const std::function<void(const QStringList &)> &completionHandler)
{
    const QStringList chosen = pathOfWrappersSelectedWithOpenPanelWithTitle(MGLocalized("Select the first wrapper or both wrappers"));
    if (chosen.isEmpty())
        return;
    if (chosen.size() > 2) {
        QRXAlert::showAlertOfType(AlertTypeError, MGLocalized("Select only one or two wrappers at the same time."));
        return;
    }
    m_firstWrapperPath = chosen.first();
    if (chosen.size() == 1) {
        const QStringList second = pathOfWrappersSelectedWithOpenPanelWithTitle(MGLocalized("Select the second wrapper"));
        if (second.isEmpty())
            return;
        if (second.size() > 2) {
            QRXAlert::showAlertOfType(AlertTypeError, MGLocalized("Select only one or two wrappers at the same time."));
            return;
        }
        if (second.size() == 2) {
            QRXAlert::showAlertOfType(AlertTypeError, MGLocalized("Only two wrappers can be compared at the same time."));
            return;
        }
        m_secondWrapperPath = second.first();
    } else {
        m_secondWrapperPath = chosen.at(1);
    }
    completionHandler({m_firstWrapperPath, m_secondWrapperPath});
}

QVariantMap NSWrapperDiff::askComparisonSettings()
{
    QStringList selected;
    const int answer = QRXAlert::runThreadSafeModalWithAlert([&selected](QRXModalAlert &alert) {
        alert.setMessageText(MGLocalized("Wrappers Comparison"));
        alert.setInformativeText(MGLocalized("Configure how the comparison should be made."));
        alert.addButtonWithTitle(MGLocalized("Compare"));
        alert.addButtonWithTitle(MGLocalized("Cancel"));
        auto *matrix = new NSWrapperDiffSettingsMatrix;
        matrix->setGeometry(0, 0, int(matrix->checkBoxMinWidth()),
                            int(matrix->checkBoxHeight() * NSWrapperDiffSettingsMatrix::settingTitles().size()));
        matrix->reloadButtonsMatrix();
        matrix->setSelectedCheckBoxesWithItemsArray(NSWrapperDiffSettingsMatrix::defaultSelectedItems());
        // The alert owns the list and drops it when answered: its choice is
        // followed as it changes.
        selected = matrix->selectedCheckBoxesItems();
        for (QAbstractButton *box : matrix->checkBoxes()) {
            QObject::connect(box, &QAbstractButton::toggled, matrix,
                             [matrix, &selected] { selected = matrix->selectedCheckBoxesItems(); });
        }
        alert.setAccessoryView(matrix);
    });
    if (answer != ModalResponseFirstButton)
        return {};
    return NSWrapperDiffSettingsMatrix::settingsWithSelectedItems(selected);
}

void NSWrapperDiff::compareTwoWrappers()
{
    pathOfWrappersSelectedWithOpenPanelCompletionHandler([](const QStringList &paths) {
        const QVariantMap settings = askComparisonSettings();
        if (settings.isEmpty())
            return;
        auto *window = new NSWrapperDiffWindow;
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
        window->compareWrappers(paths.at(0), paths.at(1), settings);
    });
}
