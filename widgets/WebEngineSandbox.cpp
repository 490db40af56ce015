#include "widgets/WebEngineSandbox.h"
#include "widgets/WidgetsLog.h"

#include <QProcess>

#include <unistd.h>

namespace {

const QString kDisableSandbox = QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX");
const QString kChromiumFlags = QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS");

}

QMap<QString, QString> WebEngineSandbox::environmentToSet(uint effectiveUid, const QProcessEnvironment &environment)
{
    if (effectiveUid != 0 || environment.contains(kDisableSandbox)
        || QProcess::splitCommand(environment.value(kChromiumFlags)).contains(QStringLiteral("--no-sandbox")))
        return {};
    // The engine's own switch leaves the user's Chromium flags as they are.
    return {{kDisableSandbox, QStringLiteral("1")}};
}

void WebEngineSandbox::prepareThisProcess()
{
    static bool prepared = false;
    if (prepared)
        return;
    prepared = true;
    const QMap<QString, QString> variables = environmentToSet(uint(::geteuid()), QProcessEnvironment::systemEnvironment());
    if (variables.isEmpty())
        return;
    for (auto it = variables.cbegin(); it != variables.cend(); ++it)
        qputenv(it.key().toLocal8Bit().constData(), it.value().toLocal8Bit());
    qCWarning(widgetsLog, "Running as root: the web pages are shown without the web engine's sandbox.");
}
