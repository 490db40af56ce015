#include "installation/InstallationLog.h"

Q_LOGGING_CATEGORY(installationLog, "marrowgate.installation", QtInfoMsg)
