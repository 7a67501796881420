// Oscilloscope settings read from a file: fields the oscilloscope cannot work with are replaced
// by a new document's values, everything else stays.
#include "SarnixApp/scope/oszi_settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <tuple>
#include <utility>

namespace {

using Change = std::function<void(OsziChannelSettings&)>;

struct DamageCase {
  const char* name;
  Change damage;
  Change repair;  // what the replacement must give
};

void PrintTo(const DamageCase& c, std::ostream* out) { *out << c.name; }

// Valid but unlike a new document, so a replacement of a valid field would show.
OsziChannelSettings Customised() {
  OsziChannelSettings settings;
  settings.GraphMode = OsziChannelSettings::kXYGraph;
  settings.TimeBase = 480;
  settings.XYDepth = 15;
  for (auto& mode : settings.Tracks) {
    for (DatenspurSettings& track : mode) {
      track.ValueX = 14;
      track.ListPosX = 13;
      track.MinX = -1e300;
      track.MaxX = 1e300;
      track.MinY = 4.0;
      track.MaxY = 4.0000001;
    }
  }
  return settings;
}

class DamagedOsziSettings : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedOsziSettings, GetNewDocumentValuesWhereDamaged) {
  OsziChannelSettings settings = Customised();
  GetParam().damage(settings);
  EXPECT_TRUE(settings.ReplaceInvalidFields());
  OsziChannelSettings expected = Customised();
  GetParam().repair(expected);
  EXPECT_EQ(settings, expected);
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

const OsziChannelSettings kFresh;
const DatenspurSettings& kFreshTrack = kFresh.Tracks[0][3];

DatenspurSettings& Track(OsziChannelSettings& s) { return s.Tracks[0][3]; }
void FreshRangeX(OsziChannelSettings& s) { std::tie(Track(s).MinX, Track(s).MaxX) = std::pair(kFreshTrack.MinX, kFreshTrack.MaxX); }
void FreshRangeY(OsziChannelSettings& s) { std::tie(Track(s).MinY, Track(s).MaxY) = std::pair(kFreshTrack.MinY, kFreshTrack.MaxY); }
void FreshTimeBase(OsziChannelSettings& s) { s.TimeBase = kFresh.TimeBase; }

INSTANTIATE_TEST_SUITE_P(
    Fields, DamagedOsziSettings,
    ::testing::Values(
        DamageCase{"GraphMode", [](auto& s) { s.GraphMode = 2; }, [](auto& s) { s.GraphMode = kFresh.GraphMode; }},
        DamageCase{"TimeBaseTooLarge", [](auto& s) { s.TimeBase = 481; }, FreshTimeBase},
        DamageCase{"TimeBaseZero", [](auto& s) { s.TimeBase = 0; }, FreshTimeBase},
        DamageCase{"TimeBaseNegative", [](auto& s) { s.TimeBase = -60; }, FreshTimeBase},
        DamageCase{"XYDepth", [](auto& s) { s.XYDepth = 100000; }, [](auto& s) { s.XYDepth = kFresh.XYDepth; }},
        DamageCase{"ValueXBelowNone", [](auto& s) { Track(s).ValueX = -2; }, [](auto& s) { Track(s).ValueX = -1; }},
        DamageCase{"ValueYBeyondCatalogue", [](auto& s) { Track(s).ValueY = 15; }, [](auto& s) { Track(s).ValueY = -1; }},
        DamageCase{"ListPosX", [](auto& s) { Track(s).ListPosX = 14; }, [](auto& s) { Track(s).ListPosX = -1; }},
        DamageCase{"DrawMode", [](auto& s) { Track(s).DrawMode = 7; },
                   [](auto& s) { Track(s).DrawMode = kFreshTrack.DrawMode; }},
        DamageCase{"EmptyRange", [](auto& s) { Track(s).MinX = Track(s).MaxX = 5; }, FreshRangeX},
        DamageCase{"ReversedRange", [](auto& s) { Track(s).MinY = 2 * Track(s).MaxY; }, FreshRangeY},
        DamageCase{"NaN", [](auto& s) { Track(s).MaxX = kNaN; }, FreshRangeX},
        DamageCase{"Infinite", [](auto& s) { Track(s).MinY = -kInf; }, FreshRangeY},
        DamageCase{"SpanOverflows",
                   [](auto& s) {
                     Track(s).MinX = -std::numeric_limits<double>::max();
                     Track(s).MaxX = std::numeric_limits<double>::max();
                   },
                   FreshRangeX}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ValidOsziSettings, StayUnchanged) {
  for (OsziChannelSettings settings : {OsziChannelSettings{}, Customised()}) {
    const OsziChannelSettings before = settings;
    EXPECT_FALSE(settings.ReplaceInvalidFields());
    EXPECT_EQ(settings, before);
  }
}

}  // namespace
