#include "widgets/WidgetsLog.h"

Q_LOGGING_CATEGORY(widgetsLog, "marrowgate.widgets", QtInfoMsg)
