// sarnixctl as a user runs it: the built program against the emulated adapter, judged by its exit
// status, what it prints and the bus trace it leaves.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <csignal>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/sarnixctl/program_run.h"

namespace {

// A FIFO without a writer: whoever opens it for reading waits for ever.
std::string MakeFifo(const std::filesystem::path& path) {
  // Failure is only an expectation, so the path is returned either way and the calling case goes
  // on.
  EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
  return path.string();
}

using Arguments = std::vector<std::string>;

// Two supported adapters and a plain serial converter held by another program.
constexpr const char* kTwoAdapters =
    "[adapter]\nserial = SX240001\n"
    "[adapter]\nserial = SX240002\n"
    "[adapter]\nserial = FT000009\ndescription = USB Serial Converter\ntype = 5\nchannel_b = no\n"
    "[channel A]\nin_use = yes\n";

// A KV-TalqM whose EEPROM holds a known configuration image, loaded into its registers at power-up.
constexpr const char* kTalqMWithImage =
    "[adapter]\n[channel A]\nchip = talqm\n"
    "eeprom.0x0C = 48 18 77 3F 00 00 00 00 00 04 00 04 00 00 00 00 34 12 00 00\n";
// The words eeprom verify and eeprom program take after the channel; verify against
// kTalqMWithImage expects them all to match.
const Arguments kImageWords = {"0x3F771848", "0", "0x04000400", "0", "0x1234"};

// Each test gets its own ScratchFolder, so scenario files, traces and output files of one test
// never reach another.
class Sarnixctl : public testing::Test {
 protected:
  // Runs with the default emulated adapter, or with `scenario` when it is given.
  ProgramRun Run(Arguments arguments, const char* scenario = nullptr,
                 const std::function<void(pid_t)>& whileRunning = {}) {
    // The scenario is attached with '=', because --simulate takes its value only attached; writing
    // scenario.txt again replaces the previous case's scenario.
    const std::string simulate =
        scenario == nullptr ? "--simulate" : "--simulate=" + scratch_.Write("scenario.txt", scenario);
    // Put first so the global option stands before the command word.
    arguments.insert(arguments.begin(), simulate);
    return RunSarnixctl(arguments, scratch_, whileRunning);
  }

  QJsonObject RunJson(Arguments arguments, const char* scenario = nullptr) {
    // Run then puts --simulate in front of it, so both options stay ahead of the command.
    arguments.insert(arguments.begin(), "--json");
    const ProgramRun run = Run(arguments, scenario);
    // Non-fatal checks: on bad output the test goes on, and object() of a non-object document is
    // empty, so later field checks fail on defaults instead of crashing.
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(run.out), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << run.out;
    EXPECT_TRUE(document.isObject()) << run.out;
    return document.object();
  }

  ScratchFolder scratch_;
};

// A top-level line of a text report: "value: 0x92" gives "0x92" for "value".
std::string Field(const ProgramRun& run, const std::string& key) {
  // Indented lines such as "    PHASE: ..." never match, since the key must start the line; only
  // the first match counts. A missing key returns a text holding both outputs, so a failed
  // comparison shows what the program printed.
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with(key + ": ")) return line.substr(key.size() + 2);
  }
  return "(no " + key + " line in: " + run.out + run.err + ")";
}

// Used where exact bytes matter: document sizes and byte-for-byte comparisons, and export lines
// ending in '\r'.
std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// getline splits on '\n' only, so a "\r\n" ending leaves the '\r' on the line, as ExportHeader
// expects; a final newline gives no empty last line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

TEST_F(Sarnixctl, ListShowsEveryRecordAndWhereEachSupportedAdapterStarts) {
  struct Case {
    const char* scenario;
    std::vector<std::string> serials;
    std::vector<bool> starts;
    std::vector<std::string> adapters;
  };
  // The plain converter held by another program still appears as a record, shown as "(in use)",
  // but neither starts an adapter nor counts as a supported one.
  const Case cases[] = {
      {nullptr, {"SX240001A", "SX240001B"}, {true, false}, {"SX240001"}},
      {kTwoAdapters,
       {"SX240001A", "SX240001B", "SX240002A", "SX240002B", "(in use)"},
       {true, false, true, false, false},
       {"SX240001", "SX240002"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scenario == nullptr ? "default adapter" : c.scenario);
    const QJsonObject list = RunJson({"list"}, c.scenario);
    const QJsonArray devices = list["devices"].toArray();
    // A fatal check: the loop below indexes c.serials and c.starts by the device count.
    ASSERT_EQ(devices.size(), static_cast<qsizetype>(c.serials.size()));
    for (qsizetype i = 0; i < devices.size(); ++i) {
      const QJsonObject device = devices[i].toObject();
      EXPECT_EQ(device["index"].toInt(), i);
      EXPECT_EQ(device["serial"].toString().toStdString(), c.serials[i]);
      EXPECT_EQ(device["adapter_start"].toBool(), c.starts[i]) << i;
    }
    // The first record is SX240001A in both scenarios, so one description check covers both.
    EXPECT_EQ(devices[0].toObject()["description"].toString(), "KELVOR - USB to SPI A");
    std::vector<std::string> adapters;
    for (const auto& adapter : list["supported_adapters"].toArray()) adapters.push_back(adapter.toString().toStdString());
    EXPECT_EQ(adapters, c.adapters);
  }
}

TEST_F(Sarnixctl, OpensTheNamedAdapterAndRefusesToGuessAmongSeveral) {
  struct Case {
    Arguments arguments;
    const char* scenario;
    int exitStatus;
    std::string out;  // expected in standard output
    std::string err;  // expected in standard error
  };
  // A bare serial or a channel record's serial with its A/B letter both select the adapter; the
  // empty scenario has no adapter at all.
  const Case cases[] = {
      {{"info"}, kTwoAdapters, 1, "", "several supported adapters found (SX240001, SX240002); choose one with --adapter"},
      {{"--adapter", "SX240002", "info"}, kTwoAdapters, 0, "adapter: SX240002\n", ""},
      {{"--adapter=SX240002A", "info"}, kTwoAdapters, 0, "adapter: SX240002\n", ""},
      {{"--adapter", "SX240003", "info"}, kTwoAdapters, 1, "", "no supported adapter with the serial SX240003 (found: SX240001, SX240002)"},
      {{"info"}, "", 1, "", "no supported USB adapter found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    const ProgramRun run = Run(c.arguments, c.scenario);
    EXPECT_EQ(run.exitStatus, c.exitStatus) << run.err;
    // An empty expected text is found at position 0 of any output, so a case's empty `out` or
    // `err` checks nothing.
    EXPECT_NE(run.out.find(c.out), std::string::npos) << run.out;
    EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
  }
}

TEST_F(Sarnixctl, InfoIdentifiesBothChannelsAndReadsTheMorvaModule) {
  const QJsonObject info = RunJson({"info"});
  EXPECT_EQ(info["adapter"].toString(), "SX240001");
  const QJsonObject channels = info["channels"].toObject();
  for (const char* channel : {"A", "B"}) EXPECT_TRUE(channels[channel].toObject()["open"].toBool()) << channel;
  EXPECT_EQ(channels["A"].toObject()["chip_type"].toString(), "KV-Taliq");
  EXPECT_EQ(channels["B"].toObject()["chip_type"].toString(), "Morva module");
  const QJsonObject morva = info["morva"].toObject();
  EXPECT_EQ(morva["application_version"].toString(), "v2.1.4.0");
  EXPECT_EQ(morva["bootloader_version"].toString(), "v1.0.2.0");
  EXPECT_EQ(morva["serial_number"].toInt(), 240117);
  // The module's temperature drifts around 34 °C; the highest is never below the current one.
  const int current = morva["temperature_c"].toInt(-1000);
  EXPECT_NEAR(current, 34, 5);
  EXPECT_GE(morva["highest_temperature_c"].toInt(-1000), current);
}

TEST_F(Sarnixctl, ReadsNarrowRegistersOutOfTheirAlignedWord) {
  struct Case {
    Arguments arguments;
    std::string value;
  };
  // The same image word 0x3F771848 at 0x0C gives its low byte 0x18 at 0x0D and its upper half
  // 0x3F77 at 0x0E with 16 bits; a name such as RSV reads like 0x1C with 16 bits.
  const Case cases[] = {
      {{"read", "0", "0x0A", "--width", "8"}, "0x61"},  // ID/REV of the KV-TalqM: identification 6
      {{"read", "B", "0x0A", "--width", "8"}, "0x93"},  // the Morva module identifies as 9
      {{"read", "A", "0x0C"}, "0x3F771848"},            // 32 bits by default at a multiple of 4
      {{"read", "A", "0x0D"}, "0x18"},                  // else 8 bits
      {{"read", "A", "0x0E", "--width", "16"}, "0x3F77"},
      {{"read", "A", "0x1C", "--width", "16"}, "0x1234"},
      // A register name brings its address and its width.
      {{"read", "0", "ID/REV"}, "0x61"},
      {{"read", "A", "cfg1"}, "0x3F771848"},
      {{"read", "A", "RSV"}, "0x1234"},
  };
  for (const Case& c : cases) {
    // The third word is the address or register name, which tells the cases apart.
    SCOPED_TRACE(c.arguments[2]);
    const ProgramRun run = Run(c.arguments, kTalqMWithImage);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(Field(run, "value"), c.value);
  }
}

// The chip loads its holding register a while after the RD0 word; without the pauses that cover
// it a read brings what the register held before.
TEST_F(Sarnixctl, ReadsRightOnlyWhenTheWaitAfterRd0CoversTheChipsFetch) {
  struct Case {
    std::string wait;
    bool right;
  };
  // With a wait of 0 the read is expected to bring the register's earlier content; 22 is expected
  // to cover the fetch.
  for (const Case& c : {Case{"0", false}, Case{"22", true}}) {
    SCOPED_TRACE("--wait-after-rd0 " + c.wait);
    const ProgramRun run = Run({"--wait-after-rd0", c.wait, "read", "A", "0x0C"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    // The outcome must equal c.right, so a wait of 0 that reads the factory value also fails.
    EXPECT_EQ(Field(run, "value") == "0x3F771048", c.right) << Field(run, "value");  // the factory CFG1
  }
}

TEST_F(Sarnixctl, RefusesBadArgumentsBeforeAnyTransfer) {
  struct Case {
    Arguments arguments;
    std::string message;
  };
  const Case cases[] = {
      {{"read", "2", "0x08"}, "unknown channel '2'"},
      {{"read", "0", "0x100"}, "register address '0x100' is not a number from 0 to 0xFF"},
      {{"read", "0", "zz"}, "register address 'zz'"},
      {{"read", "0", "0x09", "--width", "16"}, "a 16-bit register cannot start at address 0x9"},
      {{"read", "0", "0x08", "--width", "12"}, "--width takes 8, 16 or 32"},
      {{"write", "0", "0x0B", "0x100", "--width", "8"}, "value 0x100 does not fit in 8 bits"},
      {{"write", "0", "0x1E", "0x1FF"}, "value 0x1FF does not fit in 8 bits"},
      {{"write", "0", "0x1C", "0x1FFFF", "--width", "16"}, "value 0x1FFFF does not fit in 16 bits"},
      {{"write", "0", "0x1C"}, "missing value"},
      {{"config", "write", "0", "1", "2", "3", "4"}, "missing configuration word 4"},
      {{"eeprom", "verify", "0", "1", "2", "3", "4", "5", "6"}, "unexpected argument '6'"},
      {{"cmd", "0", "RESET"}, "unknown command 'RESET'"},
      {{"cmd", "B", "sethwa"}, "SETHWA is a command of the Taliq chip on channel A"},
      {{"--hwa", "16", "info"}, "--hwa takes 0..15 or 255"},
      {{"--clock-divisor", "70000", "info"}, "--clock-divisor takes a number from 0 to 65535"},
      {{"--wait-after-rd0", "73", "info"}, "--wait-after-rd0 takes a number from 0 to 72"},
      {{"list", "--width", "8"}, "--width belongs to read and write"},
      {{"frobnicate"}, "unknown command 'frobnicate'"},
      {{"--frobnicate", "list"}, "unknown option '--frobnicate'"},
      {{}, "no command given"},
      {{"record", "--samples", "30"}, "missing --channel (0/A or 1/B)"},
      {{"record", "--channel", "2", "--samples", "30"}, "--channel takes 0/A or 1/B, not '2'"},
      {{"record", "--channel", "0"}, "give either --samples or --seconds"},
      {{"record", "--channel", "0", "--samples", "30", "--seconds", "1"}, "give either --samples or --seconds"},
      {{"record", "--channel", "0", "--samples", "0"}, "--samples takes a number from 1 to 1000000"},
      {{"record", "--channel", "0", "--samples", "100001"},
       "--samples 100001 is more than the stream file's 100000 records (--max-samples)"},
      {{"record", "--channel", "0", "--samples", "1001", "--max-samples", "1000"},
       "--samples 1001 is more than the stream file's 1000 records"},
      // 10 samples per 100 ms tick on channel A: 101 ticks fill a ring of 1000 and one more.
      {{"record", "--channel", "A", "--seconds", "10", "--max-samples", "1000"},
       "--seconds can bring up to 1010 samples, more than the stream file's 1000 records"},
      {{"record", "--channel", "0", "--seconds", "0.05"}, "--seconds takes a number of seconds from 0.1 to 86400"},
      {{"record", "--channel", "0", "--samples", "30", "--interval", "99"}, "--interval takes a number from 100 to 1000"},
      {{"record", "--channel", "0", "--samples", "30", "--interval", "1001"}, "--interval takes a number from 100 to 1000"},
      {{"record", "--channel", "0", "--samples", "30", "--max-samples", "999"},
       "--max-samples takes a number from 1000 to 1000000"},
      {{"record", "--channel", "0", "--samples", "30", "--stream-dir", "/no/such/folder"},
       "--stream-dir: '/no/such/folder' is not an existing folder"},
      {{"record", "--channel", "0", "--samples", "30", "--export", "x.csv", "--format", "csv"},
       "--export needs --format and --type"},
      {{"record", "--channel", "0", "--samples", "30", "--type", "raw"}, "--format and --type go with --export"},
      {{"record", "--channel", "0", "--samples", "30", "--export", "x.csv", "--format", "xls", "--type", "raw"},
       "--format takes csv or dat2, not 'xls'"},
      {{"record", "--channel", "0", "--samples", "30", "--export", "x.csv", "--format", "csv", "--type", "cooked"},
       "--type takes measure or raw, not 'cooked'"},
      {{"info", "--samples", "30"}, "--samples belongs to record"},
      {{"doc", "show", "a.sarnix", "--yes"}, "--yes belongs to doc upgrade"},
      {{"doc", "new"}, "missing file"},
      {{"doc", "show", "a.sarnix", "b.sarnix"}, "unexpected argument 'b.sarnix'"},
      {{"doc", "print", "a.sarnix"}, "unknown command 'doc print'"},
      {{"--json", "--json", "info"}, "--json is given more than once"},
      {{"record", "--channel", "0", "--channel", "1", "--samples", "3"}, "--channel is given more than once"},
  };
  // The trace goes to a file of the scratch folder that must not exist afterwards; its absence
  // shows the program stopped before opening the adapter.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const std::string trace = scratch_.File("bus.trace").string();
    Arguments arguments = {"--trace", trace};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const ProgramRun run = Run(arguments);
    // Exit status 2 marks bad arguments, each with the usage text after the message and nothing on
    // standard output.
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Usage: sarnixctl"), std::string::npos) << run.err;
    EXPECT_TRUE(run.out.empty()) << run.out;
    EXPECT_FALSE(std::filesystem::exists(trace)) << "a refused command touched the adapter";
  }
}

// What is wrong around the adapter gets its own words: bad input exits with 2 before any transfer,
// trouble with the device with 1.
TEST_F(Sarnixctl, ScenarioTraceAndAdapterProblemsAreToldApart) {
  // Each case brings its own --simulate or --trace, so the cases call RunSarnixctl directly
  // instead of Run.
  const struct {
    Arguments arguments;
    int exitStatus;
    std::string message;
  } cases[] = {
      {{"--simulate=" + scratch_.File("").string(), "info"}, 2, "is a folder"},
      {{"--simulate=" + MakeFifo(scratch_.File("scenario.fifo")), "info"}, 2, "scenario.fifo is not a regular file"},
      {{"--simulate=" + scratch_.Write("nan.txt", "[adapter]\n[channel A]\nspeed = nan\n"), "info"}, 2,
       "nan.txt: line 3: bad key or value 'speed = nan'"},
      {{"--simulate", "--trace", "/no/such/folder/bus.txt", "info"}, 2,
       "--trace: '/no/such/folder/bus.txt' is not in an existing folder"},
      {{"--simulate=" + scratch_.Write("held.txt", "[adapter]\n[channel A]\nin_use = yes\n[channel B]\nin_use = yes\n"),
        "info"},
       1, "no supported USB adapter is free: 2 USB device channel(s) are held by another program"},
  };
  // The first four are bad input and exit with 2; the last, with both channels held by another
  // program, is a device problem and exits with 1.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const ProgramRun run = RunSarnixctl(c.arguments, scratch_);
    EXPECT_EQ(run.exitStatus, c.exitStatus) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
}

TEST_F(Sarnixctl, DeviceErrorsCarryTheBridgesOwnText) {
  const struct {
    Arguments arguments;
    const char* scenario;
    std::string message;
  } cases[] = {
      {{"read", "1", "0x08"},
       "[adapter]\n[channel B]\nfail_read = 4\n",
       "identifying the chip on channel B failed: Error while reading data. "
       "(status 196)"},
      {{"--force", "read", "1", "0x08"},
       "[adapter]\n[channel B]\nfail_read = 4\n",
       "reading 0x08 on channel B failed: Error while reading data. (status "
       "196)"},
      {{"eeprom", "read", "A"},
       "[adapter]\n[channel A]\nsilent_chip = true\n",
       "no chip identified on channel A; nothing was read or written (--force "
       "accesses the channel anyway)"},
      // All ones from an empty bus are no EEPROM image, and a programming that went nowhere no success.
      {{"--force", "eeprom", "read", "A"},
       "[adapter]\n[channel A]\nsilent_chip = true\n",
       "reading the EEPROM on channel A failed: The chip does not answer: every bit of its reply is set. (status 242)"},
      {{"--force", "eeprom", "program", "A", "0x3F771848", "0", "0x04000400", "0", "0x1234"},
       "[adapter]\n[channel A]\nsilent_chip = true\n",
       "programming the EEPROM on channel A failed: The chip does not answer: every bit of its reply is set. "
       "(status 242)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const ProgramRun run = Run(c.arguments, c.scenario);
    // Every device error exits with 1 and prints nothing to standard output.
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_TRUE(run.out.empty()) << run.out;
  }
}

TEST_F(Sarnixctl, ConfigReadDecodesTheFieldsOfTheChipVariant) {
  struct Case {
    const char* scenario;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  };
  // Absent texts start with a newline and indentation, so they match only a field line of their
  // own and not the same word inside another field's name.
  const Case cases[] = {
      // KV-Taliq with its factory configuration 0x3F771048.
      {nullptr,
       {"chip_type: KV-Taliq", "CFG1: 0x3F771048", "IRATE: 2048", "ZSIGNAL: 1 PULSE", "MODE: DSP",
        "FILTER: HYSTERESIS", "GAIN: 1 V", "EABZ: NONE", "EOFF: STORE", "LPF: 0", "RSV: 0x0000"},
       {"\n    PHASE: 0x"}},
      // KV-TalqM: FILTER spans two bits, no GAIN or LPF, register 0x1C is its PHASE word.
      {kTalqMWithImage,
       {"chip_type: KV-TalqM", "FILTER: BOTH", "PHASE: 0x1234", "CNTRLG_COS:", "CNTRLO_SIN:", "phase_degrees: 0.00"},
       {"\n    GAIN: ", "\n    LPF: "}},
  };
  // Both variants are read on channel 0, the default adapter for the KV-Taliq and the image
  // scenario for the KV-TalqM.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.present.front());
    const ProgramRun run = Run({"config", "read", "0"}, c.scenario);
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    for (const auto& text : c.present) EXPECT_NE(run.out.find(text), std::string::npos) << text << "\n" << run.out;
    for (const auto& text : c.absent) EXPECT_EQ(run.out.find(text), std::string::npos) << text << "\n" << run.out;
  }
}

TEST_F(Sarnixctl, EepromVerifyComparesTheImageWordByWord) {
  Arguments same = {"eeprom", "verify", "0"};
  same.insert(same.end(), kImageWords.begin(), kImageWords.end());
  const ProgramRun match = Run(same, kTalqMWithImage);
  // Identical words report "match: yes" and exit 0.
  EXPECT_EQ(match.exitStatus, 0) << match.err;
  EXPECT_NE(match.out.find("match: yes"), std::string::npos) << match.out;

  // Each differing word is named with its register and the fields whose bits differ.
  const struct {
    // Index into `same`: "eeprom", "verify" and "0" take 0 to 2, so image word n sits at n + 3; 5
    // is word 2 (CNTRLG) and 3 is word 0 (CFG1).
    std::size_t argument;
    const char* word;
    const char* named;
    const char* notNamed;
  } cases[] = {
      {5, "0x04000401", "word 2 CNTRLG [CNTRLG_COS] (expected 0x04000401, read 0x04000400)", "CFG1"},
      {3, "0x3F7510C9", "word 0 CFG1 [IRATE, MODE, FILTER, EADC] (expected 0x3F7510C9, read 0x3F771848)", "CNTRLG"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.named);
    Arguments different = same;
    different[c.argument] = c.word;
    const ProgramRun mismatch = Run(different, kTalqMWithImage);
    // A mismatch exits with 1 and is told on standard error.
    EXPECT_EQ(mismatch.exitStatus, 1);
    EXPECT_NE(mismatch.err.find(c.named), std::string::npos) << mismatch.err;
    // notNamed is the register of the other case, so a report naming every word fails.
    EXPECT_EQ(mismatch.err.find(c.notNamed), std::string::npos) << "only the differing word is named: " << mismatch.err;
  }
}

TEST_F(Sarnixctl, EepromProgramWritesTheImageAndReportsIt) {
  Arguments program = {"eeprom", "program", "A"};
  program.insert(program.end(), kImageWords.begin(), kImageWords.end());
  // Programs the default adapter's channel A, not the image scenario.
  const ProgramRun run = Run(program);
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_NE(run.out.find("CFG1: 0x3F771848\n"), std::string::npos) << run.out;
  // Unlike read of RSV, which gave 0x1234, this report shows the word with eight hex digits.
  EXPECT_NE(run.out.find("RSV: 0x00001234\n"), std::string::npos) << run.out;
  // Standard error is no terminal here, so no progress text disturbs a script.
  EXPECT_TRUE(run.err.empty()) << run.err;
}

TEST_F(Sarnixctl, TraceStartsWithTheChannelASetUpWithTheGivenClockDivisor) {
  const std::string trace = scratch_.File("bus.trace").string();
  const ProgramRun run = Run({"--trace", trace, "--clock-divisor", "5", "read", "0", "0x0A", "--width", "8"});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  std::ifstream file(trace);
  std::vector<std::string> lines;
  // Only the first five lines are read; a shorter trace fails the size check.
  for (std::string line; std::getline(file, line) && lines.size() < 5;) lines.push_back(line);
  ASSERT_EQ(lines.size(), 5u);
  // Loop-back on, the synchronisation with a bad opcode and its echo, loop-back off, set-up block.
  EXPECT_EQ(lines[0], "A W 84");
  EXPECT_EQ(lines[1], "A W AB");
  EXPECT_EQ(lines[2], "A R FA AB");
  EXPECT_EQ(lines[3], "A W 85");
  // Only the start of the set-up block is fixed; the rest of the line is left unchecked.
  EXPECT_TRUE(lines[4].starts_with("A W 8A 97 8D 86 05 00 ")) << lines[4];
}

TEST_F(Sarnixctl, VersionNamesTheProgramAndBothBridgeLibraries) {
  const QJsonObject version = RunJson({"--version"});
  // String-literal concatenation makes the expected text "v" followed by the build's
  // SARNIX_VERSION.
  EXPECT_EQ(version["sarnixctl"].toString().toStdString(), "v" SARNIX_VERSION);
  EXPECT_EQ(version["vosklib"].toString(), "v1.2.3");
  EXPECT_EQ(version["voskswlib"].toString(), "v1.2.1");
}

TEST_F(Sarnixctl, HelpDescribesTheProgramAndEachCommand) {
  struct Case {
    Arguments arguments;
    std::vector<std::string> texts;
  };
  const Case cases[] = {
      {{"--help"},
       {"Commands:", "  eeprom verify ", "  doc upgrade ", "  --simulate[=SCENARIO] ",
        "Exit status: 0 success, 1 device, recording or file error, 2 bad arguments."}},
      {{"record", "--help"}, {"Usage: sarnixctl [OPTIONS] record --channel CH (--samples N | --seconds S)", "  --max-samples N "}},
      {{"doc", "--help"}, {"doc new FILE", "doc show FILE", "doc upgrade FILE [--yes]", "  --yes "}},
      {{"read", "--help"}, {"Usage: sarnixctl [OPTIONS] read CH ADDR [--width 8|16|32]", "else 8"}},
      {{"config", "--help"}, {"config read CH", "config write CH CFG1 CFG2 CNTRLG CNTRLO REG1C"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    const ProgramRun run = Run(c.arguments);
    // Help, global or after a command, exits with 0 and prints to standard output.
    EXPECT_EQ(run.exitStatus, 0);
    for (const auto& text : c.texts) EXPECT_NE(run.out.find(text), std::string::npos) << text << "\n" << run.out;
  }
}

// The header line of an export with the value catalogue's columns, each followed by `separator`.
std::string ExportHeader(char separator) {
  // Fifteen names, so a line with a separator after each value holds 15 separators, as the record
  // test counts on data lines.
  const char* const names[] = {"TimeStamp", "Sine ADC", "Sine Offset", "Sine Gain", "Sine corr. ADC", "Cosine ADC",
                               "Cosine Offset", "Cosine Gain", "Cosine corr. ADC", "Absolute X/Y", "Phase (PHI)",
                               "Vector (BQ)", "Meas. value", "Count value", "Difference Count Values"};
  std::string header;
  for (const char* name : names) header += std::string("\"") + name + "\"" + separator;
  // Every name, the last included, is followed by the separator; the '\r' stays because Lines
  // strips only the '\n' of each "\r\n".
  return header + "\r";
}

// The time stamps of an export's lines (its first column), header left out.
std::vector<long> TimeStamps(const std::vector<std::string>& lines) {
  std::vector<long> stamps;
  // Starts at 1 to skip the header; std::stol reads the leading number and stops at the separator,
  // and throws on a line without one.
  for (std::size_t i = 1; i < lines.size(); ++i) stamps.push_back(std::stol(lines[i]));
  return stamps;
}

// The recording stops at exactly the samples asked for, also when they fill the whole ring, so
// the first samples are never overwritten; every line carries its sample's time.
TEST_F(Sarnixctl, RecordRunsTheEngineUntilTheTargetAndExportsTheRecording) {
  struct Case {
    std::string channel;
    int samples;
    std::string format;
    std::string type;
    char separator;
  };
  // Channel A brings 10 samples per 100 ms tick, channel B one; the ring holds 1000.
  const Case cases[] = {{"0", 1000, "csv", "measure", ';'}, {"B", 3, "dat2", "raw", ' '}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    const std::filesystem::path streams = scratch_.File("streams");
    // Shared by both cases; on the second, create_directory finds the folder and does nothing, and
    // the first case has already checked it empty.
    std::filesystem::create_directory(streams);
    // Named after the format, so the two cases write different export files.
    const std::string exported = scratch_.File("recording." + c.format).string();
    const ProgramRun run = Run({"record", "--channel", c.channel, "--samples", std::to_string(c.samples), "--interval",
                                "100", "--max-samples", "1000", "--stream-dir", streams.string(), "--export",
                                exported, "--format", c.format, "--type", c.type});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_TRUE(run.err.empty()) << "no progress without a terminal: " << run.err;
    // If Field finds no line, std::stoi throws on its "(no ..." text, which fails the test.
    EXPECT_EQ(std::stoi(Field(run, "samples")), c.samples);
    EXPECT_EQ(Field(run, "complete"), "yes");
    // Lost samples are only required to be a number.
    EXPECT_NO_THROW(std::stoll(Field(run, "lost_samples")));

    const std::vector<std::string> lines = Lines(ReadBytes(exported));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), ExportHeader(c.separator));
    EXPECT_EQ(static_cast<int>(lines.size()) - 1, c.samples) << "one line per recorded sample";
    // Whitespace-separated readers count a value under every name.
    const std::string& last = lines.back();
    EXPECT_EQ(std::count(last.begin(), last.end(), c.separator), 15) << last;
    if (c.format == "dat2") EXPECT_NE(last.find(" NaN "), std::string::npos) << last;
    const std::vector<long> stamps = TimeStamps(lines);
    // Below 1000 ms means the recording's first sample is still in the export.
    EXPECT_LT(stamps.front(), 1000) << "the first sample of the recording is still there";
    EXPECT_TRUE(std::is_sorted(stamps.begin(), stamps.end()));
    // The first and the last sample lie (ticks - 1) intervals of 100 ms apart; half that at least.
    const int ticks = c.samples / (c.channel == "0" ? 10 : 1);
    EXPECT_GE(stamps.back() - stamps.front(), (ticks - 1) * 50) << "ms apart";
    // Checks that the ring files in the stream folder were removed when the program ended.
    EXPECT_TRUE(std::filesystem::is_empty(streams)) << "the ring files outlived the program";
  }
}

TEST_F(Sarnixctl, RecordFailsClearlyWithoutAChipAnAdapterOrAnExportFile) {
  struct Case {
    const char* scenario;
    Arguments arguments;
    std::string message;
    bool recorded;  // the report names the samples recorded
  };
  // In the first case recording never starts; in the others the failure comes after samples were
  // taken, so the report's "samples:" line must appear.
  const Case cases[] = {
      {"[adapter]\n[channel A]\nchip = none\n",
       {"record", "--channel", "0", "--samples", "10"},
       "no chip identified on channel A; nothing to record",
       false},
      {nullptr,
       {"record", "--channel", "0", "--samples", "10", "--export", "/no/such/folder/x.csv", "--format", "csv", "--type",
        "raw"},
       "The file /no/such/folder/x.csv cannot be created",
       true},
      // The export would be removed with the ring files.
      {nullptr,
       {"record", "--channel", "0", "--samples", "10", "--stream-dir", scratch_.File("").string(), "--export",
        scratch_.File("Talqstream1.dat").string(), "--format", "csv", "--type", "raw"},
       "is a stream file of the recording, which is removed when the program ends; choose another name",
       true},
      // An unplug shows at the first failed read, long before the 3 s without samples.
      {"[adapter]\nunplug_at = 0.5\n",
       {"record", "--channel", "0", "--seconds", "2"},
       "the recording was cut short: reading samples on channel A failed",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const ProgramRun run = Run(c.arguments, c.scenario);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    // Compares whether a "samples:" line was printed with c.recorded.
    EXPECT_EQ(run.out.find("samples:") != std::string::npos, c.recorded) << run.out;
  }
}

// Waits (bounded) until the file holds at least `bytes`.
bool WaitForFileSize(const std::filesystem::path& path, std::uintmax_t bytes) {
  // Bounded so a program that never writes fails the wait instead of hanging the test.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  std::error_code ignored;
  // On error file_size returns the largest value, which would pass the size test, so a set error
  // code keeps waiting, e.g. while the file does not exist yet.
  while (std::filesystem::file_size(path, ignored) < bytes || ignored) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    // Cleared so the next attempt's error code reflects only that attempt.
    ignored.clear();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// Ctrl+C, SIGTERM and SIGHUP cut a recording short the orderly way: what was recorded is reported
// and exported, the ring files are removed, and the exit status says it is incomplete.
TEST_F(Sarnixctl, ATerminationSignalEndsARecordingTheOrderlyWay) {
  // One stream folder and export path serve all three signals; each run must leave the folder
  // empty again.
  const std::filesystem::path streams = scratch_.File("streams");
  std::filesystem::create_directory(streams);
  const std::string exported = scratch_.File("cut.csv").string();
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sigabbrev_np(signal));
    bool recorded = false;
    const ProgramRun run = Run({"--json", "record", "--channel", "A", "--seconds", "60", "--stream-dir", streams.string(),
                                "--export", exported, "--format", "csv", "--type", "raw"},
                               nullptr, [&](pid_t child) {
                                 // Waits for the ring file to reach 20 * 72 = 1440 bytes before
                                 // signalling, the size paired below with at least 20 recorded
                                 // samples.
                                 recorded = WaitForFileSize(streams / "Talqstream1.dat", 20 * 72);
                                 kill(child, signal);
                               });
    // If the file never grew, the signal was sent anyway and the remaining checks would mean
    // nothing.
    ASSERT_TRUE(recorded);
    EXPECT_EQ(run.exitStatus, 1);
    // sigabbrev_np gives the name without "SIG", e.g. "INT", so the expected text reads
    // "...interrupted by SIGINT".
    EXPECT_NE(run.err.find(std::string("the recording was cut short: interrupted by SIG") + sigabbrev_np(signal)),
              std::string::npos)
        << run.err;
    const QJsonObject report = QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).object();
    // toBool(true) makes a missing "complete" field fail the check.
    EXPECT_FALSE(report["complete"].toBool(true)) << run.out;
    const int samples = report["samples"].toInt();
    EXPECT_GE(samples, 20);
    std::ifstream file(exported);
    // Counts '\n' characters, so the header and each sample line must end in one.
    const auto lines = std::count(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>(), '\n');
    EXPECT_EQ(lines, samples + 1) << "the header and every sample recorded";
    EXPECT_TRUE(std::filesystem::is_empty(streams)) << "the ring files went with the program";
  }
}

// A second recorder never empties or writes into the files another program records into.
TEST_F(Sarnixctl, ARecordingRefusesStreamFilesAnotherProgramRecordsInto) {
  const std::filesystem::path streams = scratch_.File("streams");
  std::filesystem::create_directory(streams);
  const Arguments record = {"record", "--channel", "A", "--seconds", "60", "--stream-dir", streams.string()};
  // A second folder for the second program's output files: both runs name them "sarnixctl", and
  // the first program still writes into scratch_.
  const ScratchFolder secondOutput;
  ProgramRun second;
  const ProgramRun first = Run(record, nullptr, [&](pid_t child) {
    // The second recorder starts only once the first has written into the ring file; if the wait
    // fails, `second` keeps exitStatus -1 and the checks below fail.
    if (WaitForFileSize(streams / "Talqstream1.dat", 10 * 72)) {
      second = RunSarnixctl({"--simulate", "record", "--channel", "A", "--samples", "10", "--stream-dir", streams.string()},
                            secondOutput);
    }
    // SIGTERM ends the first recording the orderly way, so it still prints its report, which the
    // last check reads.
    kill(child, SIGTERM);
  });
  EXPECT_EQ(second.exitStatus, 1);
  EXPECT_NE(second.err.find("The stream file " + (streams / "Talqstream1.dat").string() +
                            " cannot be opened: another program records into it. Choose another folder with --stream-dir."),
            std::string::npos)
      << second.err;
  EXPECT_TRUE(second.out.empty()) << second.out;
  EXPECT_NE(first.out.find("samples: "), std::string::npos) << "the first recording went on: " << first.err;
}

// Faults that set in while the engine records end it at the first failed read, with the bridge's
// text: even a fault that passes leaves a gap. What was recorded before is reported. The trace
// shows the fault struck in the middle: sample blocks were written whose answers never came back
// or answered nothing.
TEST_F(Sarnixctl, RecordHandlesAFaultThatSetsInWhileRecording) {
  struct Case {
    const char* scenario;
    std::string err;
  };
  const Case cases[] = {
      {"[adapter]\n[channel A]\nchip = taliq\nfail_read_at = 1.5\nfail_read_for = 1\n",
       "the recording was cut short: reading samples on channel A failed: Internal driver Error 0x04. (status 4)"},
      {"[adapter]\n[channel A]\nchip = taliq\ndrop_answers_at = 1.5\n",
       "the recording was cut short: reading samples on channel A failed: The adapter's answer was incomplete (read "
       "time-out). (status 198)"},
      // Answers of all ones are an empty bus, not samples.
      {"[adapter]\n[channel A]\nchip = taliq\nsilent_chip_at = 1.5\n",
       "the recording was cut short: reading samples on channel A failed: The chip does not answer: every bit of its "
       "reply is set. (status 242)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scenario);
    const std::string trace = scratch_.File("bus.trace").string();
    // Removed before each case, so the trace counted below holds only this run's lines.
    std::filesystem::remove(trace);
    // 10 samples per 100 ms tick: 400 samples take 4 s, so the fault strikes well inside.
    const ProgramRun run = Run({"--trace", trace, "record", "--channel", "A", "--samples", "400"}, c.scenario);
    EXPECT_EQ(run.exitStatus, 1) << run.err;
    EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    EXPECT_NE(run.out.find("samples: "), std::string::npos) << "what was recorded is reported";

    int sampleBlocks = 0, sampleAnswers = 0;
    std::ifstream file(trace);
    for (std::string line; std::getline(file, line);) {
      // A sample's list read opens with the RD0 word of MVAL; its answer is 30 bytes.
      if (line.starts_with("A W 82 00 FF 80 06 FB 31 01 00 C0 00 ")) ++sampleBlocks;
      // "A R " takes 4 characters and 30 bytes as two hex digits with a space between take 3 * 30
      // - 1 = 89, so a sample answer's line is 93 long.
      if (line.starts_with("A R ") && line.size() == 4 + 3 * 30 - 1) ++sampleAnswers;
    }
    EXPECT_GT(sampleAnswers, 10) << "samples before the fault";
    // More requests written than samples reported means some reads brought no samples back.
    EXPECT_GT(sampleBlocks, std::stoi(Field(run, "samples"))) << "reads whose answers are no samples";
  }
}

// Offsets in the document file.
constexpr std::size_t kSchemaOffset = 2;
constexpr std::size_t kTalqEepIdOffset = 14;
constexpr std::size_t kTimeBaseAOffset = 61;
// A version-2 file is cut at kChannel1Offset; kCurrentFileSize is the size doc new writes and doc
// upgrade must produce.
constexpr std::size_t kChannel1Offset = 1109;
constexpr std::size_t kCurrentFileSize = 2182;

TEST_F(Sarnixctl, DocNewWritesANewDocumentThatDocShowReadsBack) {
  const std::string path = scratch_.File("new.sarnix").string();
  const ProgramRun created = Run({"doc", "new", path});
  ASSERT_EQ(created.exitStatus, 0) << created.err;
  // A fresh document has exactly the current format's size.
  EXPECT_EQ(ReadBytes(path).size(), kCurrentFileSize);

  const QJsonObject shown = RunJson({"doc", "show", path});
  const QJsonObject format = shown["format"].toObject();
  EXPECT_EQ(format["version"].toInt(), 3);
  EXPECT_TRUE(format["current"].toBool());
  const QJsonObject taliq = shown["taliq"].toObject();
  EXPECT_EQ(taliq["eep_id"].toInt(), 0x99);
  EXPECT_EQ(taliq["registers"].toObject()["CFG1"].toInteger(), 0x3F771048);
  EXPECT_EQ(taliq["fields"].toObject()["CFG1"].toObject()["IRATE"].toString(), "2048");
  EXPECT_EQ(shown["morva"].toObject()["registers"].toObject()["CNTRLG"].toInteger(), 0x04000400);
  const QJsonArray presets = shown["presets"].toArray();
  // Fatal, since presets[1] is read next.
  ASSERT_EQ(presets.size(), 3);
  EXPECT_EQ(presets[1].toObject()["CFG1"].toInteger(), 0x1008003F);
  for (const char* channel : {"A", "B"}) {
    SCOPED_TRACE(channel);
    const QJsonObject oscilloscope = shown["oscilloscope"].toObject()[channel].toObject();
    EXPECT_EQ(oscilloscope["graph_mode"].toString(), "time graph");
    EXPECT_EQ(oscilloscope["time_base"].toInt(), 60);
    const QJsonObject tracks = oscilloscope["tracks"].toObject();
    const QJsonArray timeGraph = tracks["time_graph"].toArray();
    const QJsonArray xyGraph = tracks["xy_graph"].toArray();
    // Both track lists must hold 8 entries before index 7 is read.
    ASSERT_EQ(timeGraph.size(), 8);
    ASSERT_EQ(xyGraph.size(), 8);
    EXPECT_EQ(timeGraph[0].toObject()["draw_mode"].toString(), "lines");
    EXPECT_EQ(xyGraph[7].toObject()["draw_mode"].toString(), "points");
    EXPECT_EQ(xyGraph[7].toObject()["colour"].toInt(), 0x0080FF);
    EXPECT_EQ(timeGraph[3].toObject()["min_x"].toDouble(), -1000.0);
  }

  // doc new refuses an existing file with exit status 1 instead of overwriting it.
  const ProgramRun again = Run({"doc", "new", path});
  EXPECT_EQ(again.exitStatus, 1);
  EXPECT_NE(again.err.find("already exists"), std::string::npos) << again.err;
}

TEST_F(Sarnixctl, DocUpgradeRewritesAnEarlierVersionOnlyWhenConfirmed) {
  const std::string path = scratch_.File("earlier.sarnix").string();
  ASSERT_EQ(Run({"doc", "new", path}).exitStatus, 0);
  // A version-2 file: the same header with schema 2 and only channel A's part.
  std::string earlier = ReadBytes(path).substr(0, kChannel1Offset);
  // Three values differ from the new document's so the upgrade can be seen to keep them: eep_id
  // 0x42 instead of 0x99 and channel A's time base 120 instead of 60.
  earlier[kSchemaOffset] = 2;
  earlier[kTalqEepIdOffset] = 0x42;
  earlier[kTimeBaseAOffset] = 120;
  WriteBytes(path, earlier);

  // Standard input is /dev/null, not a terminal, so without --yes the upgrade is refused with 2
  // and the file stays byte for byte as written.
  const ProgramRun refused = Run({"doc", "upgrade", path});
  EXPECT_EQ(refused.exitStatus, 2);
  EXPECT_NE(refused.err.find("needs --yes when standard input is not a terminal"), std::string::npos) << refused.err;
  EXPECT_EQ(ReadBytes(path), earlier);

  const ProgramRun upgraded = Run({"doc", "upgrade", path, "--yes"});
  ASSERT_EQ(upgraded.exitStatus, 0) << upgraded.err;
  EXPECT_EQ(Field(upgraded, "previous_version"), "2");
  EXPECT_EQ(Field(upgraded, "upgraded"), "yes");
  const std::string current = ReadBytes(path);
  // After the upgrade the file has the current size again, channel B's part restored.
  EXPECT_EQ(current.size(), kCurrentFileSize);

  const QJsonObject shown = RunJson({"doc", "show", path});
  EXPECT_EQ(shown["format"].toObject()["version"].toInt(), 3);
  EXPECT_EQ(shown["taliq"].toObject()["eep_id"].toInt(), 0x42);
  const QJsonObject oscilloscope = shown["oscilloscope"].toObject();
  EXPECT_EQ(oscilloscope["A"].toObject()["time_base"].toInt(), 120);
  EXPECT_EQ(oscilloscope["B"].toObject()["time_base"].toInt(), 60) << "channel B keeps its new-document values";

  // A second upgrade without --yes exits 0, as there is nothing to confirm, and leaves the bytes
  // unchanged.
  const ProgramRun again = Run({"doc", "upgrade", path});
  EXPECT_EQ(again.exitStatus, 0);
  EXPECT_NE(again.err.find("already in the current format; it is left untouched"), std::string::npos) << again.err;
  EXPECT_EQ(ReadBytes(path), current);
}

}  // namespace
