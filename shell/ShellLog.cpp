#include "shell/ShellLog.h"

Q_LOGGING_CATEGORY(shellLog, "marrowgate.shell", QtInfoMsg)
