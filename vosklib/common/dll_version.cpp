#include "vosklib/common/dll_version.h"

namespace bridge {

VersionResult FillDllVersion(DllVersionInfo* record, std::uint32_t major, std::uint32_t minor,
                             std::uint32_t build) {
  if (record == nullptr || record->Size != sizeof(DllVersionInfo)) return kVersionInvalidArg;
  record->MajorVersion = major;
  record->MinorVersion = minor;
  record->BuildNumber = build;
  record->PlatformId = 1;  // the shell's "Windows NT" platform, which callers expect
  return kVersionOk;
}

}  // namespace bridge
