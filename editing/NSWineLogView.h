#pragma once

#include "platform/ui/QRXTextFileView.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

class QDate;
class QTextCursor;

// The Wine log of a port as coloured, filtered text that follows the file
// while it grows: error lines in bold red, fixme lines in blue, hexadecimal
// numbers and DLL names in those lines highlighted, noise lines dropped and
// Wine's thread prefixes removed.
class NSWineLogView : public QRXTextFileView
{
    Q_OBJECT

public:
    static constexpr int RefreshIntervalMs = 1000;

    // One line as it is shown.
    struct Entry
    {
        enum Kind { Plain, Fixme, Err };
        Kind kind = Plain;
        QString text;
        bool operator==(const Entry &other) const { return kind == other.kind && text == other.text; }
    };

    explicit NSWineLogView(QWidget *parent = nullptr);

    // Follows the file: shown now and again every interval (a second; tests
    // that follow a file through several changes read it more often).
    void loadWineLogAtPath(const QString &path, int refreshIntervalMs = RefreshIntervalMs);
    // Asks where and writes the filtered text there; NO when nothing was
    // written (cancelled, or the write failed, which the user is told).
    bool exportAsLogFile();
    // The name the export offers: the port's name (of the bundle that holds
    // the log, else the log's own) and the date, "Game 2024-05-01.log".
    static QString suggestedExportFileName(const QString &logPath, const QDate &date);
    // Writes the filtered text of the lines last read, one line per "\n".
    [[nodiscard]] bool writeLogFileAtPath(const QString &path) const;

    // The lines of the file as last read.
    QStringList wineLogEntries() const { return m_wineLogEntries; }
    // The lines shown for these: NULs removed, thread prefixes dropped, noise left out.
    static QList<Entry> preparedWineLogEntries(const QStringList &lines);
    QList<Entry> preparedWineLogEntries() const { return preparedWineLogEntries(m_wineLogEntries); }
    // The filtered text, each line ending with "\n".
    static QString plainTextOfEntries(const QList<Entry> &entries);
    static bool isValidLogEntry(const QString &line);

    // Appends one formatted line, ending with "\n".
    static void appendLogEntry(QTextCursor &cursor, const Entry &entry);

    static QColor errColor() { return QColor(255, 0, 0); }
    static QColor errEvidenceColor() { return QColor(255, 178, 102); }
    static QColor fixmeColor() { return QColor(0, 0, 255); }
    static QColor fixmeEvidenceColor() { return QColor(102, 178, 255); }

protected:
    void reloadTextFileForTimer() override;

private:
    QStringList m_wineLogEntries;
};
