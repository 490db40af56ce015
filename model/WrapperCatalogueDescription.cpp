#include "model/WrapperCatalogueDescription.h"

#include "model/DescriptionFile.h"
#include "model/WrapperFileNames.h"
#include "platform/AtomicFile.h"

#include <QJsonDocument>

QVariantMap WrapperCatalogueDescription::descriptionOfPortAtPath(const QString &wrapperPath)
{
    if (auto json = DescriptionFile::jsonDictionaryAtPath(wrapperPath + QLatin1Char('/') + WrapperFileNames::catalogueDescription))
        return *json;
    if (auto archived = DescriptionFile::archivedDictionaryAtPath(wrapperPath + QLatin1Char('/') + WrapperFileNames::legacyCatalogueDescription))
        return *archived;
    return {};
}

bool WrapperCatalogueDescription::setDescription(const QVariantMap &description, const QString &wrapperPath)
{
    return AtomicFile::writeData(wrapperPath + QLatin1Char('/') + WrapperFileNames::catalogueDescription,
                                 QJsonDocument::fromVariant(description).toJson(QJsonDocument::Indented))
        .ok();
}
