#include "platform/launcher/GraphicsDriverSetting.h"

#include "platform/AtomicFile.h"

#include <QDateTime>
#include <QFile>
#include <QList>

namespace {

const QByteArray kSectionKey = QByteArrayLiteral("software\\\\wine\\\\drivers");
const QByteArray kEntryName = QByteArrayLiteral("\"graphics\"=");

bool isSectionHeader(const QByteArray &line)
{
    return line.startsWith('[');
}

bool isDriversHeader(const QByteArray &line)
{
    if (!isSectionHeader(line))
        return false;
    const int end = line.indexOf(']');
    return end > 0 && line.mid(1, end - 1).toLower() == kSectionKey;
}

bool isGraphicsEntry(const QByteArray &line)
{
    return line.trimmed().toLower().startsWith(kEntryName);
}

struct Located
{
    QList<QByteArray> lines;
    qsizetype header = -1;
    qsizetype entry = -1;
    qsizetype sectionEnd = -1; // first line after the section
};

Located locate(const QByteArray &text)
{
    Located found;
    found.lines = text.split('\n');
    for (qsizetype i = 0; i < found.lines.size(); ++i) {
        if (isDriversHeader(found.lines.at(i))) {
            found.header = i;
            break;
        }
    }
    if (found.header < 0)
        return found;
    found.sectionEnd = found.lines.size();
    for (qsizetype i = found.header + 1; i < found.lines.size(); ++i) {
        const QByteArray &line = found.lines.at(i);
        if (isSectionHeader(line)) {
            found.sectionEnd = i;
            break;
        }
        if (found.entry < 0 && isGraphicsEntry(line))
            found.entry = i;
    }
    return found;
}

}

QByteArray GraphicsDriverSetting::x11Line()
{
    return QByteArrayLiteral("\"Graphics\"=\"x11\"");
}

std::optional<QByteArray> GraphicsDriverSetting::entryLine(const QByteArray &registryText)
{
    const Located found = locate(registryText);
    if (found.entry < 0)
        return std::nullopt;
    return found.lines.at(found.entry).trimmed();
}

QByteArray GraphicsDriverSetting::withEntryLine(const QByteArray &registryText, const std::optional<QByteArray> &line)
{
    Located found = locate(registryText);
    if (found.entry >= 0) {
        if (line)
            found.lines[found.entry] = *line;
        else
            found.lines.removeAt(found.entry);
        return found.lines.join('\n');
    }
    if (!line)
        return registryText;
    if (found.header >= 0) {
        qsizetype at = found.header + 1;
        if (at < found.sectionEnd && found.lines.at(at).startsWith("#time="))
            ++at;
        found.lines.insert(at, *line);
        return found.lines.join('\n');
    }
    QByteArray text = registryText;
    if (!text.isEmpty() && !text.endsWith('\n'))
        text += '\n';
    text += '\n';
    text += "[Software\\\\Wine\\\\Drivers] " + QByteArray::number(QDateTime::currentSecsSinceEpoch()) + '\n';
    text += *line + '\n';
    return text;
}

void GraphicsDriverSetting::forceX11(const QString &userRegistryPath)
{
    m_path = userRegistryPath;
    m_changed = false;
    QFile file(userRegistryPath);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray text = file.readAll();
    file.close();
    m_original = entryLine(text);
    if (m_original && m_original->toLower() == x11Line().toLower())
        return;
    m_changed = AtomicFile::writeData(userRegistryPath, withEntryLine(text, x11Line())).ok();
}

bool GraphicsDriverSetting::restore()
{
    if (!m_changed)
        return true;
    m_changed = false;
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = file.readAll();
    file.close();
    const std::optional<QByteArray> now = entryLine(text);
    if (!now || now->toLower() != x11Line().toLower())
        return true;
    return AtomicFile::writeData(m_path, withEntryLine(text, m_original)).ok();
}
