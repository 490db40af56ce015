#include "platform/JoystickCapabilities.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

#include <fcntl.h>
#include <libevdev/libevdev.h>
#include <unistd.h>

std::optional<JoystickCapabilities> JoystickCapabilities::readFromDeviceNode(const QString &path)
{
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::optional<JoystickCapabilities> capabilities = readFromDescriptor(fd);
    ::close(fd);
    return capabilities;
}

std::optional<JoystickCapabilities> JoystickCapabilities::readFromDescriptor(int fd)
{
    struct libevdev *device = nullptr;
    if (libevdev_new_from_fd(fd, &device) < 0 || !device)
        return std::nullopt;
    JoystickCapabilities capabilities;
    capabilities.name = QString::fromUtf8(libevdev_get_name(device));
    capabilities.vendor = libevdev_get_id_vendor(device);
    capabilities.product = libevdev_get_id_product(device);
    if (const char *unique = libevdev_get_uniq(device))
        capabilities.uniqueId = QString::fromUtf8(unique);
    if (libevdev_has_event_type(device, EV_KEY)) {
        for (int code = 0; code <= KEY_MAX; ++code) {
            if (!libevdev_has_event_code(device, EV_KEY, code))
                continue;
            capabilities.keyCodes << code;
            if (libevdev_get_event_value(device, EV_KEY, code))
                capabilities.pressedKeyCodes << code;
        }
    }
    if (libevdev_has_event_type(device, EV_ABS)) {
        for (int code = 0; code <= ABS_MAX; ++code) {
            const struct input_absinfo *info = libevdev_get_abs_info(device, code);
            if (!info)
                continue;
            capabilities.axes << JoystickAxisCapability{code, info->minimum, info->maximum, info->flat, info->value};
        }
    }
    libevdev_free(device);
    return capabilities;
}

namespace {

QList<int> intList(const QJsonValue &value)
{
    QList<int> numbers;
    for (const QJsonValue &member : value.toArray())
        numbers << member.toInt();
    return numbers;
}

QJsonArray jsonArray(const QList<int> &numbers)
{
    QJsonArray array;
    for (int number : numbers)
        array << number;
    return array;
}

} // namespace

std::optional<JoystickCapabilities> JoystickCapabilities::fromJson(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject root = document.object();
    JoystickCapabilities capabilities;
    capabilities.name = root.value(QStringLiteral("name")).toString();
    capabilities.manufacturer = root.value(QStringLiteral("manufacturer")).toString();
    capabilities.vendor = root.value(QStringLiteral("vendor")).toInt();
    capabilities.product = root.value(QStringLiteral("product")).toInt();
    capabilities.uniqueId = root.value(QStringLiteral("uniqueId")).toString();
    capabilities.keyCodes = intList(root.value(QStringLiteral("keys")));
    capabilities.pressedKeyCodes = intList(root.value(QStringLiteral("pressed")));
    for (const QJsonValue &member : root.value(QStringLiteral("axes")).toArray()) {
        const QJsonObject axis = member.toObject();
        capabilities.axes << JoystickAxisCapability{axis.value(QStringLiteral("code")).toInt(),
                                                    axis.value(QStringLiteral("min")).toInt(),
                                                    axis.value(QStringLiteral("max")).toInt(),
                                                    axis.value(QStringLiteral("flat")).toInt(),
                                                    axis.value(QStringLiteral("value")).toInt()};
    }
    std::sort(capabilities.keyCodes.begin(), capabilities.keyCodes.end());
    std::sort(capabilities.axes.begin(), capabilities.axes.end(),
              [](const JoystickAxisCapability &a, const JoystickAxisCapability &b) { return a.code < b.code; });
    return capabilities;
}

QByteArray JoystickCapabilities::toJson() const
{
    QJsonArray axisArray;
    for (const JoystickAxisCapability &axis : axes)
        axisArray << QJsonObject{{QStringLiteral("code"), axis.code}, {QStringLiteral("min"), axis.minimum},
                                 {QStringLiteral("max"), axis.maximum}, {QStringLiteral("flat"), axis.flat},
                                 {QStringLiteral("value"), axis.value}};
    const QJsonObject root{{QStringLiteral("name"), name},           {QStringLiteral("manufacturer"), manufacturer},
                           {QStringLiteral("vendor"), vendor},       {QStringLiteral("product"), product},
                           {QStringLiteral("uniqueId"), uniqueId},   {QStringLiteral("keys"), jsonArray(keyCodes)},
                           {QStringLiteral("pressed"), jsonArray(pressedKeyCodes)}, {QStringLiteral("axes"), axisArray}};
    return QJsonDocument(root).toJson();
}
