#include "model/DescriptionFile.h"

#include "platform/QRXJson.h"
#include "platform/TypedStreamReader.h"

#include <QFile>
#include <QFileInfo>

namespace {

std::optional<QByteArray> regularFileContents(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

std::optional<QVariantMap> dictionaryOf(const std::optional<QVariant> &value)
{
    if (!value || value->typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return value->toMap();
}

}

std::optional<QVariantMap> DescriptionFile::archivedDictionaryAtPath(const QString &path)
{
    const auto bytes = regularFileContents(path);
    if (!bytes)
        return std::nullopt;
    // A file that isn't such an archive is no description of this form: the
    // caller tries the others, so the reason goes no further.
    const Result<QVariant> archived = TypedStreamReader::readArchive(*bytes);
    return archived ? dictionaryOf(archived.value()) : std::nullopt;
}

std::optional<QVariantMap> DescriptionFile::jsonDictionaryAtPath(const QString &path)
{
    const auto bytes = regularFileContents(path);
    return bytes ? dictionaryOf(QRXJson::objectWithJsonData(*bytes).valueOr(QVariant())) : std::nullopt;
}
