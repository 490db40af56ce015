#include "joysticks/NSJoysticksManager.h"

NSJoysticksManager::NSJoysticksManager(QObject *parent)
    : QObject(parent)
{
}

NSJoysticksManager::~NSJoysticksManager() = default;

void NSJoysticksManager::startJoysticksMappingFromFile(const QString &path)
{
    Q_UNUSED(path);
}

void NSJoysticksManager::stopJoysticksMapping()
{
}
