// Tolerance files of the signal check: defaults from the chip's limits, reading, writing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "SarnixApp/analysis/check_tolerances.h"

namespace analysis {
namespace {

TEST(CheckTolerances, DefaultsFollowTheMeasurementDisplaysLimits) {
  const CheckTolerances t = CheckTolerances::Defaults();
  EXPECT_EQ(t.figures.size(), kCheckFigures.size());
  // A 500 mV nominal signal: the gain 0.77 ... 1.21 the chip may need, offsets, vector 350 ... 650 mV.
  EXPECT_NEAR(t.For("sin_amplitude").passLow, 500 / 1.21, 1e-9);
  EXPECT_NEAR(t.For("sin_amplitude").passHigh, 500 / 0.77, 1e-9);
  EXPECT_EQ(t.For("cos_offset").passHigh, 25);
  EXPECT_EQ(t.For("cos_offset").limitLow, -90);
  EXPECT_EQ(t.For("signal_quality_min").limitLow, 70);
  EXPECT_EQ(t.For("signal_quality_max").limitHigh, 130);
  struct Case {
    double value;
    Verdict verdict;
  };
  for (const auto& [value, verdict] : {Case{0, Verdict::Pass}, Case{25, Verdict::Pass}, Case{-25.01, Verdict::Warn},
                                       Case{90, Verdict::Warn}, Case{90.01, Verdict::Fail}, Case{std::nan(""), Verdict::Fail}}) {
    EXPECT_EQ(t.For("sin_offset").Judge(value), verdict) << value;
  }
}

TEST(CheckTolerances, FileChangesWhatItNamesAndRoundTrips) {
  CheckTolerances t;
  std::string error;
  ASSERT_TRUE(ParseTolerances("# site limits\nnominal_mv = 1000\nmin_periods = 10\n"
                              "phase_shift = 88 92 85 95   # tighter\n",
                              t, error))
      << error;
  EXPECT_EQ(t.nominalMv, 1000);
  EXPECT_EQ(t.minPeriods, 10);
  EXPECT_EQ(t.For("phase_shift").limitHigh, 95);
  EXPECT_EQ(t.For("cos_offset").limitHigh, 90) << "what the file leaves out keeps its default";

  CheckTolerances again;
  ASSERT_TRUE(ParseTolerances(FormatTolerances(t), again, error)) << error;
  EXPECT_EQ(FormatTolerances(again), FormatTolerances(t));
}

TEST(CheckTolerances, RefusesBadSettingsNamingTheLine) {
  for (const auto& [text, message] : std::initializer_list<std::pair<const char*, const char*>>{
           {"nominal_mv = 0\n", "line 1: bad setting 'nominal_mv = 0'"},
           {"\nmin_periods = 2.5\n", "line 2: bad setting 'min_periods = 2.5'"},
           {"sin_offset = -25 25 -90\n", "line 1: bad setting 'sin_offset = -25 25 -90'"},
           {"sin_offset = 25 -25 -90 90\n", "line 1: bad setting 'sin_offset = 25 -25 -90 90'"},
           {"sin_offset = -25 25 -20 90\n", "line 1: bad setting 'sin_offset = -25 25 -20 90'"},
           {"speed = 1 2 3 4\n", "line 1: bad setting 'speed = 1 2 3 4'"},
           {"phase_shift\n", "line 1: bad setting 'phase_shift'"}}) {
    CheckTolerances t = CheckTolerances::Defaults();
    t.nominalMv = 123;
    std::string error;
    EXPECT_FALSE(ParseTolerances(text, t, error)) << text;
    EXPECT_EQ(error, message);
    EXPECT_EQ(t.nominalMv, 123) << "a refused file changes nothing";
  }
}

TEST(CheckTolerances, SavedFileLoadsAndAFailedSaveLeavesTheOldOne) {
  const auto folder = std::filesystem::temp_directory_path() / ("tolerances-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string path = (folder / "site.tol").string();
  CheckTolerances t = CheckTolerances::Defaults();
  t.minPeriods = 7;
  std::string error;
  ASSERT_TRUE(SaveTolerancesFile(path, t, error)) << error;
  CheckTolerances loaded;
  ASSERT_TRUE(LoadTolerancesFile(path, loaded, error)) << error;
  EXPECT_EQ(loaded.minPeriods, 7);

  EXPECT_FALSE(SaveTolerancesFile((folder / "missing" / "x.tol").string(), t, error));
  EXPECT_NE(error.find("cannot write the tolerance file"), std::string::npos) << error;
  EXPECT_FALSE(LoadTolerancesFile(folder.string(), loaded, error)) << "a folder is no tolerance file";
  EXPECT_EQ(loaded.minPeriods, 7);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace analysis
