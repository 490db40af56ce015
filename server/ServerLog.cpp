#include "server/ServerLog.h"

Q_LOGGING_CATEGORY(serverLog, "marrowgate.server", QtInfoMsg)
