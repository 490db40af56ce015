#pragma once

// What the writer's tests share: small readers of what a write left behind,
// and the records a description holds.

#include "platform/PropertyList.h"
#include "tests/support/TestStrings.h"
#include "tests/support/WineFixture.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <filesystem>

namespace WriterTesting {

inline QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

inline QVariantMap plistAt(const QString &path)
{
    return PropertyList::readDictionaryFromFile(path).valueOr(QVariantMap());
}

// The target of a link as written, without following it; null for no link.
inline QString rawLink(const QString &path)
{
    std::error_code code;
    const auto target = std::filesystem::read_symlink(path.toStdString(), code);
    return code ? QString() : QString::fromStdString(target.string());
}

inline bool isLink(const QString &path)
{
    std::error_code code;
    return std::filesystem::is_symlink(std::filesystem::symlink_status(path.toStdString(), code));
}

inline QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

// What Wine's own registry tool answers for a key and everything below it.
inline QString wineQuery(const QString &wrapper, const QString &key)
{
    QString output;
    WineFixture::runInPrefix(wrapper + qs("/Contents/Resources"), {qs("reg"), qs("query"), key, qs("/s")}, &output);
    return output;
}

// One value line of reg's answer: its name, type and data.
inline bool hasValue(const QString &queryOutput, const QString &name, const QString &type, const QString &data)
{
    const QRegularExpression line(QStringLiteral("^\\s+%1\\s+%2\\s+%3\\s*$")
                                      .arg(QRegularExpression::escape(name), QRegularExpression::escape(type),
                                           QRegularExpression::escape(data)),
                                  QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption);
    return line.match(queryOutput).hasMatch();
}

inline QVariantMap drive(const char *letter, const char *type, const char *place)
{
    return {{qs("name"), qs(letter)}, {qs("typeName"), qs(type)}, {qs("place"), qs(place)}};
}

inline QVariantMap menuEntry(const char *type, const char *name, const char *command)
{
    return {{qs("type"), qs(type)}, {qs("name"), qs(name)}, {qs("desc"), qs(command)}};
}

inline QVariantMap extension(const char *name, const char *command)
{
    return {{qs("app"), qs(name)}, {qs("func"), qs(command)}};
}

} // namespace WriterTesting
