#include "platform/UserDefaultsKeys.h"

#include "platform/UserDefaults.h"

std::uint32_t UserDefaultsKeys::hotKeyUsageForKey(const QString &key)
{
    return static_cast<std::uint32_t>(UserDefaults::integerForKey(key, -1));
}
