#pragma once

#include <QString>

// Files a wrapper keeps at the top of its bundle about the port it holds.
namespace WrapperFileNames {
// The catalogue data of the entry the port came from, as JSON.
inline const QString catalogueDescription = QStringLiteral("mg_desc.json");
// The older, archived form of the same.
inline const QString legacyCatalogueDescription = QStringLiteral("mg_desc.wsii");
// Copies of the description the port was installed from.
inline const QString legacyInstalledDescription = QStringLiteral("mg_backup.wsi");
inline const QString installedDescription = QStringLiteral("mg_backup.wsi2");
}
