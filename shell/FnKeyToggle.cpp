#include "shell/FnKeyToggle.h"

#include "platform/AppInfo.h"
#include "platform/DispatchQueue.h"
#include "platform/QRXComputerInformation.h"
#include "platform/QRXTask.h"

#include <QFileInfo>

FnKeyToggle::FnKeyToggle()
    : m_state(std::make_shared<State>())
{
}

void FnKeyToggle::measure()
{
    DispatchQueue::dispatchQueueWithName(DispatchQueue::queueLabel(QStringLiteral("setFnToggleState")),
                                         DispatchQueue::PriorityBackground, false, [state = m_state] {
                                             state->usingFnKeys.store(QRXComputerInformation::isUsingFnKeysFunctions());
                                             state->measured.store(true);
                                         });
}

void FnKeyToggle::restore()
{
    if (!m_state->measured.load())
        return;
    const QString tool = AppInfo::originalBundlePath().isEmpty() ? QString()
                                                                  : AppInfo::resourcesFolder() + QStringLiteral("/fntoggle");
    if (tool.isEmpty() || !QFileInfo(tool).isExecutable())
        return; // no fn-key tool on this system
    QRXTask::run({tool, m_state->usingFnKeys.load() ? QStringLiteral("on") : QStringLiteral("off")});
}
