// The capture command end to end: the summary, the kept capture file and its export, and what a
// capture cut short or refused reports.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/sarnixctl/program_run.h"

namespace {

using Arguments = std::vector<std::string>;

constexpr std::size_t kHeaderSize = 64;
constexpr std::size_t kRecordSize = 72;

class CaptureCommand : public testing::Test {
 protected:
  ProgramRun Run(Arguments arguments, const char* scenario = nullptr) {
    arguments.insert(arguments.begin(),
                     scenario == nullptr ? "--simulate" : "--simulate=" + scratch_.Write("scenario.txt", scenario));
    return RunSarnixctl(arguments, scratch_);
  }
  static QJsonObject Json(const ProgramRun& run) { return QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).object(); }

  ScratchFolder scratch_;
};

std::vector<std::string> Lines(const std::filesystem::path& path) {
  std::vector<std::string> lines;
  std::ifstream file(path);
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  return lines;
}

TEST_F(CaptureCommand, KeepsTheCaptureAndExportsEveryRecord) {
  const auto kept = scratch_.File("run.sxcap");
  const auto exported = scratch_.File("run.csv");
  const ProgramRun run = Run({"--json", "--clock-divisor", "2", "capture", "--channel", "A", "--seconds", "0.2",
                              "--out", kept.string(), "--export", exported.string(), "--format", "csv"});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  const QJsonObject summary = Json(run);
  const auto samples = static_cast<std::size_t>(summary["samples"].toInteger());
  const auto perBlock = static_cast<std::size_t>(summary["passes_per_block"].toInteger());
  EXPECT_EQ(summary["clock_hz"].toInteger(), 10'000'000);
  EXPECT_TRUE(summary["complete"].toBool());
  EXPECT_EQ(samples, summary["blocks"].toInteger() * perBlock);
  // 0.2 s of bus time in whole blocks: at least that, at most one block more.
  EXPECT_GE(summary["bus_seconds"].toDouble() - summary["gap_seconds"].toDouble(), 0.2);
  EXPECT_GT(summary["bus_limit_rate"].toDouble(), 20000.0) << "tens of thousands of passes a second at 10 MHz";
  EXPECT_GT(summary["bus_limit_ratio"].toDouble(), 0.0);
  EXPECT_TRUE(summary["status_errors"].toArray().isEmpty());

  EXPECT_EQ(std::filesystem::file_size(kept), kHeaderSize + samples * kRecordSize);
  const std::vector<std::string> lines = Lines(exported);
  ASSERT_EQ(lines.size(), samples + 1) << "a header and one line per record";
  EXPECT_EQ(summary["export"].toObject()["records"].toInteger(), static_cast<qint64>(samples));
}

TEST_F(CaptureCommand, RefusesChannelBAndMissingArguments) {
  const struct {
    Arguments arguments;
    std::string message;
  } cases[] = {
      {{"capture", "--channel", "B", "--seconds", "1"}, "capture runs on channel A only"},
      {{"capture"}, "missing --seconds"},
      {{"capture", "--seconds", "1", "--export", "x.csv"}, "--export needs --format"},
  };
  for (const auto& c : cases) {
    const ProgramRun run = Run(c.arguments);
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
}

TEST_F(CaptureCommand, AnUnplugKeepsWhatWasCapturedAndFails) {
  const auto kept = scratch_.File("cut.sxcap");
  const ProgramRun run =
      Run({"--json", "capture", "--seconds", "3", "--out", kept.string()}, "[adapter]\nunplug_at = 0.5\n");
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_NE(run.err.find("the capture was cut short"), std::string::npos) << run.err;
  const QJsonObject summary = Json(run);
  EXPECT_FALSE(summary["complete"].toBool());
  const auto samples = static_cast<std::size_t>(summary["samples"].toInteger());
  EXPECT_GT(samples, 0u);
  EXPECT_EQ(std::filesystem::file_size(kept), kHeaderSize + samples * kRecordSize);
}

}  // namespace
