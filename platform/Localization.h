#pragma once

#include <QString>

// Every user-facing text goes through here, keyed by its English text.
QString MGLocalized(const char *englishText);
QString MGLocalized(const QString &englishText);
