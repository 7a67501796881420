// sarnixctl watch as a script uses it: JSON lines on standard output while the emulated adapter
// measures, ended by a signal or by a reader that stops reading.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/sarnixctl/program_run.h"
#include "tests/sarnixctl/watch_helpers.h"

namespace {

using Arguments = std::vector<std::string>;

const std::set<QString> kTaliqFlags = {"EVLOW", "ECADC", "ESADC", "EFAST", "EABZ", "ECGAIN", "ESGAIN",
                                       "ECOFF", "ESOFF", "TRGPIN", "TRGTIM", "TRGOVL", "ZSTAT"};
const std::set<QString> kMorvaFlags = {"EVLOW", "ECADC", "ESADC", "EFAST", "EADOVR", "ECGAIN", "ESGAIN",
                                       "ECOFF", "ESOFF", "EPGAL", "EPGAH", "ZSTAT"};

// Per channel: the lines in the order printed.
std::map<QString, std::vector<QJsonObject>> ByChannel(const std::vector<std::string>& lines) {
  std::map<QString, std::vector<QJsonObject>> channels;
  for (const std::string& line : lines) {
    const QJsonObject sample = ParseLine(line);
    channels[sample["channel"].toString()].push_back(sample);
  }
  return channels;
}

// Every line of a channel: numbered from 0 without a gap, time going forward, the status flags
// named as the channel's chip names them.
void ExpectOneStream(const std::vector<QJsonObject>& samples, const QString& chip, const std::set<QString>& flags) {
  ASSERT_FALSE(samples.empty());
  qint64 lastMs = -1;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const QJsonObject& sample = samples[i];
    EXPECT_EQ(sample["seq"].toInteger(), static_cast<qint64>(i));
    EXPECT_EQ(sample["adapter"].toString(), "SX240001");
    EXPECT_EQ(sample["chip"].toString(), chip);
    EXPECT_GE(sample["ms"].toInteger(), lastMs);
    lastMs = sample["ms"].toInteger();
    const QDateTime time = QDateTime::fromString(sample["time"].toString(), Qt::ISODateWithMs);
    EXPECT_TRUE(time.isValid()) << sample["time"].toString().toStdString();
    EXPECT_LT(std::abs(time.msecsTo(QDateTime::currentDateTimeUtc())), 60000);
    const QJsonObject status = sample["status"].toObject();
    EXPECT_TRUE(status["word"].toString().startsWith("0x"));
    for (const auto flag : status["flags"].toArray()) EXPECT_TRUE(flags.contains(flag.toString())) << flag.toString().toStdString();
  }
}

class Watch : public testing::Test {
 protected:
  ScratchFolder scratch_;
};

// Both channels by default, every value under the export's name and unit; each signal ends the
// watch the orderly way with exit status 0.
TEST_F(Watch, PrintsEverySampleOfBothChannelsUntilASignal) {
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(sigabbrev_np(signal));
    StartedProgram watch({"--simulate", "watch"}, scratch_, "watch");
    const auto out = scratch_.File("watch.stdout.txt");
    // Ten samples a tick on channel A, one on channel B: a few ticks bring both.
    ASSERT_TRUE(WaitForLines(out, 60)) << watch.ErrorsSoFar();
    kill(watch.Pid(), signal);
    const ProgramRun run = watch.Finish();
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.err, "");

    const auto channels = ByChannel(CompleteLines(out));
    ASSERT_EQ(channels.size(), 2u);
    ExpectOneStream(channels.at("A"), "KV-Taliq", kTaliqFlags);
    ExpectOneStream(channels.at("B"), "Morva module", kMorvaFlags);
    const QJsonObject first = channels.at("A").front();
    EXPECT_EQ(first["values"].toObject().size(), 14);
    EXPECT_EQ(first["units"].toObject()["Sine ADC"].toString(), "mV");
    EXPECT_EQ(first["units"].toObject()["Count value"].toString(), "inc");
    // The signal moves: the phase is not the same in every sample.
    std::set<double> phases;
    for (const QJsonObject& sample : channels.at("A")) phases.insert(sample["values"].toObject()["Phase (PHI)"].toDouble());
    EXPECT_GT(phases.size(), 1u);
  }
}

// --values picks the export's columns by name, in the order given; a channel asked for alone is
// the only one printed.
TEST_F(Watch, PrintsOnlyTheChosenValuesOfTheChosenChannel) {
  StartedProgram watch({"--simulate", "watch", "--channel", "B", "--values", "phase (phi),Sine ADC", "--interval", "100"},
                       scratch_, "watch");
  const auto out = scratch_.File("watch.stdout.txt");
  ASSERT_TRUE(WaitForLines(out, 5)) << watch.ErrorsSoFar();
  kill(watch.Pid(), SIGTERM);
  EXPECT_EQ(watch.Finish().exitStatus, 0);
  for (const std::string& line : CompleteLines(out)) {
    const QJsonObject sample = ParseLine(line);
    EXPECT_EQ(sample["channel"].toString(), "B");
    EXPECT_EQ(sample["values"].toObject().keys(), (QStringList{"Phase (PHI)", "Sine ADC"}));
    EXPECT_EQ(sample["units"].toObject()["Phase (PHI)"].toString(), "inc");
  }
}

// A reader that has what it wants closes the pipe: the watch ends quietly with 0 and removes its
// ring files, as every orderly end does.
TEST_F(Watch, EndsQuietlyWhenTheReaderClosesThePipe) {
  const std::filesystem::path streams = scratch_.File("runtime");
  std::filesystem::create_directory(streams);
  const std::string out = scratch_.File("head.txt").string();
  const std::string err = scratch_.File("watch.err").string();
  const std::string status = scratch_.File("status.txt").string();
  const std::string script = scratch_.Write(
      "pipe.sh", "env -u SARNIX_D2XX -u SARNIX_SIM_TRACE XDG_RUNTIME_DIR='" + streams.string() + "' '" +
                     SARNIXCTL_PROGRAM + "' --simulate watch 2>'" + err + "' | head -n 5 >'" + out +
                     "'\necho ${PIPESTATUS[0]} >'" + status + "'\n");
  ASSERT_EQ(std::system(("bash '" + script + "'").c_str()), 0);
  const auto lines = CompleteLines(out);
  ASSERT_EQ(lines.size(), 5u);
  for (const std::string& line : lines) EXPECT_TRUE(ParseLine(line).contains("seq"));
  EXPECT_EQ(CompleteLines(status), std::vector<std::string>{"0"});
  EXPECT_EQ(CompleteLines(err), std::vector<std::string>{});
  std::size_t leftOver = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(streams)) leftOver += entry.is_regular_file();
  EXPECT_EQ(leftOver, 0u) << "the ring files went with the program";
}

TEST_F(Watch, RefusesWhatItCannotDo) {
  struct Case {
    Arguments arguments;
    const char* scenario;
    int exitStatus;
    std::string message;
  };
  const Case cases[] = {
      {{"watch", "--channel", "C"}, nullptr, 2, "--channel takes 0/A or 1/B (watch also both), not 'C'"},
      {{"watch", "--values", "Sine ADC,Speed"}, nullptr, 2, "--values: there is no value 'Speed'; the values are Sine ADC"},
      {{"watch", "--interval", "50"}, nullptr, 2, "--interval takes a number from 100 to 1000"},
      {{"record", "--channel", "both", "--samples", "10"}, nullptr, 2, "record takes one channel: 0/A or 1/B"},
      {{"watch", "--mqtt-queue", "500"}, nullptr, 2, "the --mqtt-... options go with --mqtt"},
      {{"watch", "--mqtt", "tcp://localhost/line"}, nullptr, 2, "must start with mqtt:// or mqtts://"},
      {{"watch", "--mqtt", "mqtt://user:secret@localhost/line"}, nullptr, 2, "must not carry a user or password"},
      {{"watch", "--mqtt", "mqtt://localhost:99999/line"}, nullptr, 2, "port must be a number from 1 to 65535"},
      {{"watch", "--mqtt", "mqtt://localhost/line/#"}, nullptr, 2, "must have no empty level and no + or #"},
      {{"watch", "--mqtt", "mqtt://localhost"}, nullptr, 2, "needs a topic prefix"},
      {{"watch", "--channel", "B"}, "[adapter]\n[channel B]\nchip = none\n", 1,
       "no chip identified on channel B; nothing to watch"},
  };
  for (const Case& c : cases) {
    Arguments arguments = c.arguments;
    arguments.insert(arguments.begin(),
                     c.scenario == nullptr ? "--simulate" : "--simulate=" + scratch_.Write("scenario.txt", c.scenario));
    SCOPED_TRACE(arguments[1] + " " + arguments.back());
    const ProgramRun run = RunSarnixctl(arguments, scratch_);
    EXPECT_EQ(run.exitStatus, c.exitStatus);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
  }
}

}  // namespace
