#include "platform/PlatformLog.h"

Q_LOGGING_CATEGORY(platformLog, "marrowgate.platform", QtInfoMsg)
