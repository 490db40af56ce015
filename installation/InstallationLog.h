#pragma once

#include <QLoggingCategory>

// The layer's messages, in a category of its own that QT_LOGGING_RULES
// can switch off ("marrowgate.installation.info=false").
Q_DECLARE_LOGGING_CATEGORY(installationLog)
