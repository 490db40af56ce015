#pragma once

#include "platform/Result.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <vector>
#include <optional>

class QFile;

// One Wine registry file ("user.reg", "system.reg") held as ASCII text and
// edited section by section, never parsed into a tree: Wine reads these files
// back, so everything not touched stays byte for byte as Wine wrote it.
//
// A header is the bracketed key path as the file writes it, without the time
// stamp ("[Software\\Wine\\Drivers]", each backslash doubled). The entries text
// of a section is its entry lines without the header and "#time=" lines. Keys
// and values are in the file's raw form (a value "\"mac\"" with its quotes,
// "dword:00000001"); a null or empty key stands for the default value "@".
//
// Writers reload, edit and synchronize; readers reload, then read. A changed
// section moves to the end of the file, without its time stamp.
//
// While it lives, the registry follows its file when the wrapper is moved or
// renamed, through a tracker file ".mg_tracker_<UUID>" it keeps open in the
// folder two levels above the registry file (a wrapper's Contents folder) and
// removes when it lets go of it.
class NSWineRegistry
{
public:
    ~NSWineRegistry();
    NSWineRegistry(const NSWineRegistry &) = delete;
    NSWineRegistry &operator=(const NSWineRegistry &) = delete;

    // `name` ("user", "system") inside the wrapper's Wine prefix; nothing when
    // the wrapper has no prefix.
    static std::unique_ptr<NSWineRegistry> registriesFromFileNamed(const QString &name, const QString &portPath);
    // Nothing when the path doesn't end with ".reg". A file that can't be read
    // as ASCII still gives a registry, without text.
    static std::unique_ptr<NSWineRegistry> registriesFromFileAtPath(const QString &path);
    // Nothing for a null text; the registry has no path.
    static std::unique_ptr<NSWineRegistry> registriesFromString(const QString &text);

    // Removes the wrapper's trackers that no process holds open any more,
    // those of registries whose program was killed; the reason when one of
    // them couldn't be removed.
    static Result<void> removeStaleTrackersOfWrapper(const QString &wrapperPath);

    // A null path, or one that doesn't end with ".reg", forgets the path.
    void setRegistryPath(const QString &path);
    // Where the file is now, after any move of the folders above it; null
    // when no path is set.
    QString registryPath() const;

    // False (and the text kept) when there is no path or the file can't be
    // read as ASCII.
    bool reloadContents();
    // Writes the whole text beside the file, then renames it over the file, so
    // that a crash or a full disk leaves the old file whole. False when there
    // is no path or no text, when the text isn't ASCII, or when the write fails.
    [[nodiscard]] bool synchronize();

    // Null when there is no text.
    QString registryContents() const;
    void setRegistryContents(const QString &text);

    // The entries text of the sections with this header, whatever the case of
    // its letters; empty when there is none. A header the file holds more
    // than once is read as Wine reads it, as one key: the values of the first
    // section, each with the data of its last copy, then the values only later
    // sections hold.
    QString registryEntriesWithHeader(const QString &header) const;
    // Every header the file holds ("[" up to its first "]", at a line's start,
    // followed by a space or the line's end) with what registryEntriesWithHeader
    // gives for it, in one pass over the text: a header held more than once
    // is listed once, where it first appears, with its copies merged. For
    // reading a whole file, where asking header by header would read the text
    // once for each of its thousands of keys.
    struct Section
    {
        QString header;
        QString entries;
        // The header with its ASCII letters in lower case: one key whatever
        // the case, as Wine matches them.
        QByteArray foldedHeader;
    };
    std::vector<Section> sectionsWithEntries() const;
    // The same of a file's bytes, read without a registry around them (as
    // Wine writes them: ASCII, so UTF-8 too).
    static std::vector<Section> sectionsWithEntriesOfText(const QByteArray &text);
    // The whole sections (header line, "#time=" line, entries) whose header
    // matches a pattern with one "*", in file order; sections without entries
    // are left out.
    QStringList registriesWhichHeaderMatchesWithGramar(const QString &pattern) const;
    // Appends a section text (header, line break, entries) after one blank
    // line; longer runs of blank lines anywhere shrink to one. False, and
    // nothing appended, without a text or a section.
    [[nodiscard]] bool addRegistry(const QString &section);
    // Removes every section with this header. Headers are found without
    // regard to case, as Wine compares key names.
    void deleteRegistryWithHeader(const QString &header);

    QString getValueForKey(const QString &key, const QString &header) const;
    QString getStringValueForKey(const QString &key, const QString &header) const;
    QStringList getKeysAtRegistryHeader(const QString &header) const;
    // A null or empty value removes the key. The section moves to the end of
    // the text, under the file's own spelling of its header; a missing section
    // is made there. A header the file holds more than once ends up as one
    // section with what Wine read from all of them and the change. Removing from a missing section changes nothing. False,
    // and the text left as it was, when there is no text, the header isn't
    // one, or a key or value would break the file.
    [[nodiscard]] bool setValue(const QString &value, const QString &key, const QString &header);
    // A value that isn't a string removes its key. All or nothing: one refused
    // key or value leaves the whole text as it was and gives false.
    [[nodiscard]] bool setValues(const QVariantMap &values, const QString &header);

    // On an entries text. The raw value runs to the end of its line, over the
    // continuation lines of a long hex value; null when the key is absent.
    static QString getValueForKeyFromRegistryEntries(const QString &key, const QString &entries);
    // The value of a quoted string without its quotes, escapes as written;
    // null when absent or not a plain string.
    static QString getStringValueForKeyFromRegistryEntries(const QString &key, const QString &entries);
    // In the file's form, "@" for the default value.
    static QStringList getKeysFromRegistryEntries(const QString &entries);
    // A new key goes to the top; a changed key keeps its place. A key or value
    // that would break the line structure is refused: false, entries unchanged.
    [[nodiscard]] static bool setValueForKeyAtRegistryEntries(const QString &value, const QString &key, QString &entries);
    // In the map's order; all or nothing, as setValues.
    [[nodiscard]] static bool setValuesAtRegistryEntries(const QVariantMap &values, QString &entries);

private:
    NSWineRegistry();
    void dropTracker();
    // Edits keep the text free of runs of three line breaks; a text from
    // outside is shrunk once, at its first edit.
    void makeTight();
    void appendSection(const QByteArray &section);
    // The sections that begin at `starts`, in file order.
    void removeSections(const std::vector<qsizetype> &starts, qsizetype headerSize);

    // UTF-8, so that text set from outside survives until synchronize refuses
    // what isn't ASCII; the file itself is always ASCII.
    std::optional<QByteArray> m_registryContents;
    std::unique_ptr<QFile> m_regTrackerFileHandle;
    // The holding folder's name and the file name ("Resources/user.reg").
    QString m_regFileName;
    QString m_regPathBackup;
    bool m_knownAscii = false;
    bool m_knownTight = false;
};
