#pragma once

#include <QString>

// For tests that run the whole program as a child process, where no test
// can reach its alerts: when the environment names a log file
// (MG_TEST_ALERT_LOG), every alert is appended to it as one line of JSON
// (kind, title, message, informative text, buttons and an accessory label's
// text) and answered with its first button, an input dialog with the text of
// MG_TEST_ALERT_INPUT. Read once, at start; without it alerts show windows.
class AlertLogResponder
{
public:
    static inline const char *logVariable = "MG_TEST_ALERT_LOG";
    static inline const char *inputVariable = "MG_TEST_ALERT_INPUT";

    // YES when the environment asked for it and it answers alerts now.
    static bool installFromEnvironment();
};
