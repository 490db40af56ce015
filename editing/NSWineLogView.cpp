#include "editing/NSWineLogView.h"

#include "platform/AtomicFile.h"
#include "platform/Localization.h"
#include "platform/QRXAlert.h"
#include "platform/QRXFilePanel.h"
#include "platform/SystemPaths.h"

#include <QDate>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

namespace {

const QString kLogFontFamily = QStringLiteral("Helvetica");
constexpr int kLogFontSize = 12;

QTextCharFormat lineFormat(NSWineLogView::Entry::Kind kind)
{
    QTextCharFormat format;
    format.setFontFamilies({kLogFontFamily});
    format.setFontPointSize(kLogFontSize);
    format.setFontWeight(kind == NSWineLogView::Entry::Err ? QFont::Bold : QFont::Normal);
    if (kind == NSWineLogView::Entry::Err)
        format.setForeground(NSWineLogView::errColor());
    else if (kind == NSWineLogView::Entry::Fixme)
        format.setForeground(NSWineLogView::fixmeColor());
    return format;
}

// Adds the colour to every match of the pattern (and of its groups) within
// the line that starts at `lineStart`, over what is there already.
void setFontColorForRegexPattern(QTextCursor &cursor, int lineStart, const QString &line, const QColor &color,
                                 const QRegularExpression &pattern)
{
    QTextCharFormat evidence;
    evidence.setForeground(color);
    QRegularExpressionMatchIterator matches = pattern.globalMatch(line);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        for (int group = 0; group <= match.lastCapturedIndex(); ++group) {
            if (match.capturedLength(group) == 0)
                continue;
            cursor.setPosition(lineStart + int(match.capturedStart(group)));
            cursor.setPosition(lineStart + int(match.capturedEnd(group)), QTextCursor::KeepAnchor);
            cursor.mergeCharFormat(evidence);
        }
    }
}

bool hasThreadPrefix(const QString &line)
{
    if (line.size() <= 5 || line.at(4) != QLatin1Char(':'))
        return false;
    for (int i = 0; i < 4; ++i) {
        const QChar c = line.at(i);
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
            return false;
    }
    return true;
}

} // namespace

NSWineLogView::NSWineLogView(QWidget *parent)
    : QRXTextFileView(parent)
{
    QFont font(kLogFontFamily);
    font.setPointSize(kLogFontSize);
    setFont(font);
}

void NSWineLogView::loadWineLogAtPath(const QString &path, int refreshIntervalMs)
{
    setSpinnerVisible(true);
    showTextFileAtPath(path, NoFixedEncoding, refreshIntervalMs / 1000.0);
}

bool NSWineLogView::isValidLogEntry(const QString &line)
{
    if (line.isEmpty() || line.startsWith(QLatin1String("XIO:")) || line.startsWith(QLatin1String("      after")))
        return false;
    for (const char *noise : {"NSSoftLinking", "Can't find matching timezone information in the registry ",
                              "/BuildRoot/Library/Caches/com.apple.xbs/Sources/AppleFSCompression/AppleFSCompression"}) {
        if (line.contains(QLatin1String(noise)))
            return false;
    }
    return true;
}

QList<NSWineLogView::Entry> NSWineLogView::preparedWineLogEntries(const QStringList &lines)
{
    QList<Entry> entries;
    for (QString line : lines) {
        line.remove(QChar(0));
        if (hasThreadPrefix(line))
            line.remove(0, 5);
        if (!isValidLogEntry(line))
            continue;
        Entry::Kind kind = Entry::Plain;
        if (line.startsWith(QLatin1String("fixme:")))
            kind = Entry::Fixme;
        else if (line.startsWith(QLatin1String("err:")))
            kind = Entry::Err;
        entries.append({kind, line});
    }
    return entries;
}

QString NSWineLogView::plainTextOfEntries(const QList<Entry> &entries)
{
    QString text;
    for (const Entry &entry : entries)
        text += entry.text + QLatin1Char('\n');
    return text;
}

void NSWineLogView::appendLogEntry(QTextCursor &cursor, const Entry &entry)
{
    static const QRegularExpression hexadecimal(QStringLiteral("0x[0-9a-f]*"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression dll(QStringLiteral("[a-zA-Z0-9]*\\.dll"), QRegularExpression::CaseInsensitiveOption);
    cursor.movePosition(QTextCursor::End);
    const int start = cursor.position();
    cursor.insertText(entry.text, lineFormat(entry.kind));
    if (entry.kind != Entry::Plain) {
        const QColor evidence = entry.kind == Entry::Err ? errEvidenceColor() : fixmeEvidenceColor();
        setFontColorForRegexPattern(cursor, start, entry.text, evidence, hexadecimal);
        setFontColorForRegexPattern(cursor, start, entry.text, evidence, dll);
        cursor.movePosition(QTextCursor::End);
    }
    cursor.insertText(QStringLiteral("\n"), lineFormat(entry.kind));
}

void NSWineLogView::reloadTextFileForTimer()
{
    const std::optional<QString> text = textFileContents();
    if (!text) {
        deselectText();
        clear();
        return;
    }
    m_wineLogEntries = text->split(QLatin1Char('\n'));
    const QList<Entry> entries = preparedWineLogEntries(m_wineLogEntries);
    const QString shown = plainTextOfEntries(entries);

    // A log that shrank (a new run began) loses the reader's place.
    QTextCursor selection = textCursor();
    const bool keepSelection = shown.size() >= toPlainText().size();
    const int anchor = keepSelection ? selection.anchor() : 0;
    const int position = keepSelection ? selection.position() : 0;

    deselectText();
    QTextDocument *shownDocument = document();
    shownDocument->clear();
    QTextCursor cursor(shownDocument);
    cursor.beginEditBlock();
    for (const Entry &entry : entries)
        appendLogEntry(cursor, entry);
    cursor.endEditBlock();

    const int end = int(shown.size());
    QTextCursor restored(shownDocument);
    restored.setPosition(std::min(anchor, end));
    restored.setPosition(std::min(position, end), QTextCursor::KeepAnchor);
    setTextCursor(restored);
    scrollToBottom();
}

bool NSWineLogView::writeLogFileAtPath(const QString &path) const
{
    return AtomicFile::writeText(path, plainTextOfEntries(preparedWineLogEntries())).ok();
}

QString NSWineLogView::suggestedExportFileName(const QString &logPath, const QDate &date)
{
    // A port's logs lie inside its bundle: <port>.app/Contents/Resources/Logs.
    QString port;
    for (QFileInfo folder(QFileInfo(logPath).absolutePath()); !folder.isRoot() && !folder.fileName().isEmpty();
         folder = QFileInfo(folder.absolutePath())) {
        if (folder.suffix().compare(QLatin1String("app"), Qt::CaseInsensitive) == 0) {
            port = folder.completeBaseName();
            break;
        }
    }
    if (port.isEmpty())
        port = QFileInfo(logPath).completeBaseName();
    if (port.isEmpty())
        port = QStringLiteral("Wine");
    // A name to save under: nothing of a folder in it.
    port.replace(QLatin1Char('/'), QLatin1Char('-'));
    return QStringLiteral("%1 %2.log").arg(port, date.toString(Qt::ISODate));
}

bool NSWineLogView::exportAsLogFile()
{
    QRXFilePanelRequest request;
    request.title = MGLocalized("Export log at...");
    request.directory = SystemPaths::homeFolder();
    request.allowedFileTypes = {QStringLiteral("log")};
    request.nameFieldValue = suggestedExportFileName(filePath(), QDate::currentDate());
    const QString path = QRXFilePanel::runBackgroundThreadModalWithSavePanel(request);
    if (path.isEmpty())
        return false;
    if (!writeLogFileAtPath(path)) {
        QRXAlert::showAlertOfType(AlertTypeError, MGLocalized("The log couldn't be written to \"%1\".").arg(path));
        return false;
    }
    return true;
}
