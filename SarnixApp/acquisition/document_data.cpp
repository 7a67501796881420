#include "SarnixApp/acquisition/document_data.h"

#include <algorithm>

// Written out because chip::CfgPreset has no comparison of its own; a new member belongs here too.
bool DocumentData::operator==(const DocumentData& other) const {
  const auto samePreset = [](const chip::CfgPreset& a, const chip::CfgPreset& b) {
    return a.Cfg1 == b.Cfg1 && a.Cfg2 == b.Cfg2;
  };
  return TalqEepId == other.TalqEepId && MorvaEepId == other.MorvaEepId &&
         TalqConfig == other.TalqConfig && MorvaConfig == other.MorvaConfig &&
         std::equal(CfgPresets.begin(), CfgPresets.end(), other.CfgPresets.begin(), samePreset) &&
         OsziSettings == other.OsziSettings;
}
