#include "install/InstallationLog.h"

Q_LOGGING_CATEGORY(installationLog, "marrowgate.installation", QtInfoMsg)
