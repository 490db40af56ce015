#pragma once

#include <QString>

// The wrapper layout of a bundle.
enum PortKind : int {
    PortKindWineskinNew = 0,  // Wineskin newer than 2.6.2
    PortKindWineskin = 1,     // Wineskin 2.5 to 2.6.2, or a version text without "Wineskin "
    PortKindWineskinOld = 2,  // Wineskin older than 2.5
    PortKindCXSkin = 3,
    PortKindCXZ = 4,
    PortKindOldCXEx = 5,
    PortKindCXEx = 6,
    PortKindUnknown = 7,      // not a port
};

// The CrossOver-derived layouts, 3 to 6.
bool isCXPortType(int kind);
bool isKnownPortType(int kind);
QString portTypeName(int kind);
