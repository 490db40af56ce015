#pragma once

#include <QMap>
#include <QProcessEnvironment>
#include <QString>

// The web engine's sandbox. Chromium refuses to start as root with it on, and
// takes the whole program down as the first web page is shown; as root the
// engine is started without it.
class WebEngineSandbox
{
public:
    // The variables to set, before the engine starts, for it to start for
    // the effective user `effectiveUid` in `environment`: none but for root,
    // and none where the sandbox is off already (QTWEBENGINE_DISABLE_SANDBOX
    // set, or "--no-sandbox" among QTWEBENGINE_CHROMIUM_FLAGS).
    static QMap<QString, QString> environmentToSet(uint effectiveUid, const QProcessEnvironment &environment);

    // Sets them in this process's environment and says so once. Called
    // before the application object, while the process has one thread.
    static void prepareThisProcess();
};
