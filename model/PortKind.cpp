#include "model/PortKind.h"

#include "platform/Localization.h"

bool isCXPortType(int kind)
{
    return kind >= PortKindCXSkin && kind <= PortKindCXEx;
}

bool isKnownPortType(int kind)
{
    return kind != PortKindUnknown;
}

QString portTypeName(int kind)
{
    switch (kind) {
    case PortKindWineskinNew:
        return QStringLiteral("Wineskin (new)");
    case PortKindWineskin:
        return QStringLiteral("Wineskin");
    case PortKindWineskinOld:
        return QStringLiteral("Old Wineskin");
    case PortKindCXSkin:
        return QStringLiteral("CXSkin");
    case PortKindCXZ:
        return QStringLiteral("CXZ");
    case PortKindOldCXEx:
        return QStringLiteral("Old CXEx");
    case PortKindCXEx:
        return QStringLiteral("CXEx");
    default:
        return MGLocalized("Unknown");
    }
}
