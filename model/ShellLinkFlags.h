#pragma once

#include <QtGlobal>

// The header flags of a shell link (".lnk"): which structures and strings
// follow the 76-byte header, and whether its strings are UTF-16.
namespace ShellLinkFlags {
constexpr quint32 kHasLinkTargetIDList = 0x00000001;
constexpr quint32 kHasLinkInfo = 0x00000002;
constexpr quint32 kHasName = 0x00000004;
constexpr quint32 kHasRelativePath = 0x00000008;
constexpr quint32 kHasWorkingDir = 0x00000010;
constexpr quint32 kHasArguments = 0x00000020;
constexpr quint32 kHasIconLocation = 0x00000040;
constexpr quint32 kIsUnicode = 0x00000080;
}
