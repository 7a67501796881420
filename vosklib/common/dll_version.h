// The version record a bridge library fills for its caller: five 32-bit fields, 20 bytes, the
// layout of the shell's DLL version record, so callers written against that record keep working.
#pragma once

#include <cstdint>

namespace bridge {

struct DllVersionInfo {
  std::uint32_t Size;  // set by the caller to sizeof(DllVersionInfo)
  std::uint32_t MajorVersion;
  std::uint32_t MinorVersion;
  std::uint32_t BuildNumber;
  std::uint32_t PlatformId;
};
static_assert(sizeof(DllVersionInfo) == 20);

// Result codes, with the shell's values.
using VersionResult = std::int32_t;
inline constexpr VersionResult kVersionOk = 0;
inline constexpr VersionResult kVersionInvalidArg = static_cast<VersionResult>(0x80070057u);

// Fills `record` with the given file version and platform 1; a record whose size field is not
// 20 (or no record) is refused with kVersionInvalidArg and left unchanged.
VersionResult FillDllVersion(DllVersionInfo* record, std::uint32_t major, std::uint32_t minor,
                             std::uint32_t build);

}  // namespace bridge
