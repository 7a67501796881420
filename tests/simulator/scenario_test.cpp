// Scenario files and the device list they produce.
#include <gtest/gtest.h>

#include <cstring>

#include "sim_fixture.h"
#include "tests/support/device_list.h"

namespace sim::testing {
namespace {

using ScenarioTest = SimulatorTest;

TEST_F(ScenarioTest, DefaultAdapterListsTwoHighSpeedChannels) {
  Start();
  const auto records = ListedChannels();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_STREQ(records[0].SerialNumber, "SX240001A");
  EXPECT_STREQ(records[1].SerialNumber, "SX240001B");
  EXPECT_STREQ(records[0].Description, "KELVOR - USB to SPI A");
  EXPECT_STREQ(records[1].Description, "KELVOR - USB to SPI B");
  for (const auto& record : records) {
    EXPECT_EQ(record.Type, d2xx::kType2232H);
    EXPECT_EQ(record.Flags, d2xx::kFlagHighSpeed);
  }
}

TEST_F(ScenarioTest, ScenarioFileDescribesSeveralAdaptersAndTheirChannels) {
  Start(R"(# a full-speed adapter without channel B, one held by another program, a single-channel chip
[adapter]
serial = FT100
description = KELVOR - VORTAN
type = 4
channel_b = no
[channel A]
chip = talqm

[adapter]
serial = FT200
[channel B]
in_use = yes

[adapter]
serial = FT300
description = USB Serial
type = 8
)");
  const auto records = ListedChannels();
  ASSERT_EQ(records.size(), 4u);
  EXPECT_STREQ(records[0].SerialNumber, "FT100A");
  EXPECT_STREQ(records[0].Description, "KELVOR - VORTAN A");
  EXPECT_EQ(records[0].Type, d2xx::kType2232C);
  EXPECT_EQ(records[0].Flags, 0u);
  EXPECT_STREQ(records[1].SerialNumber, "FT200A");
  EXPECT_STREQ(records[2].SerialNumber, "") << "a held channel shows no strings";
  EXPECT_EQ(records[2].Flags & d2xx::kFlagOpened, d2xx::kFlagOpened);
  EXPECT_STREQ(records[3].SerialNumber, "FT300") << "single-channel chips carry no letter";
  EXPECT_EQ(records[3].Type, d2xx::kType232H);

  d2xx::Handle handle = nullptr;
  EXPECT_EQ(d2xx::OpenByIndex(2, &handle), d2xx::kDeviceNotOpened);
  EXPECT_EQ(d2xx::OpenByIndex(4, &handle), d2xx::kDeviceNotFound);
}

TEST(ScenarioParse, RejectsMalformedInputNamingTheLine) {
  struct Case {
    const char* text;
    const char* error;
  };
  for (const Case& c : {Case{"serial = X\n", "line 1: 'serial' needs an [adapter] before it"},
                        Case{"[adapter]\n[channel C]\n", "line 2: unknown section [channel C]"},
                        Case{"[adapter]\ntype = 9\n", "line 2: bad key or value 'type = 9'"},
                        Case{"[adapter]\n[channel A]\nchip = fpga\n", "line 3: bad key or value 'chip = fpga'"},
                        Case{"[adapter]\n[channel B]\neeprom.0x0C = 48 1G\n", "line 3: bad key or value 'eeprom.0x0C = 48 1G'"},
                        Case{"[adapter]\n[channel A]\nfail_read_at = -1\n", "line 3: bad key or value 'fail_read_at = -1'"},
                        Case{"[adapter]\n[channel A]\nsilent_chip_after = 3\n", "line 3: bad key or value 'silent_chip_after = 3'"},
                        // Numbers are finite, and sizes and times are not negative.
                        Case{"[adapter]\n[channel A]\nspeed = nan\n", "line 3: bad key or value 'speed = nan'"},
                        Case{"[adapter]\n[channel A]\nnoise_mv = inf\n", "line 3: bad key or value 'noise_mv = inf'"},
                        Case{"[adapter]\n[channel A]\namplitude_mv = -5\n", "line 3: bad key or value 'amplitude_mv = -5'"},
                        Case{"[adapter]\nunplug_at = 1e999\n", "line 2: bad key or value 'unplug_at = 1e999'"},
                        Case{"[adapter]\nunplug_every = 0\n", "line 2: bad key or value 'unplug_every = 0'"},
                        Case{"[adapter]\nreplug_after = -2\n", "line 2: bad key or value 'replug_after = -2'"},
                        Case{"[adapter\n", "line 1: a section name ends with ']'"}}) {
    Scenario scenario;
    std::string error;
    EXPECT_FALSE(ParseScenario(c.text, scenario, error));
    EXPECT_EQ(error, c.error);
  }
}

TEST(ScenarioParse, ReadsSignalEepromMorvaAndFaultSettings) {
  Scenario scenario;
  std::string error;
  ASSERT_TRUE(ParseScenario(R"([adapter]
unplug_at = 5
replug_after = 2.5
unplug_every = 60
unplug_for = 3
[channel A]
speed = -1.5
hwa_pins = 7
eeprom.0x00 = 00
eeprom.0x0C = 48 10 77 3F
fail_read = 4
no_sync_answer = yes
rd0_fetch_ns = 250
fail_write_at = 7
drop_answers_at = 2.5
drop_answers_for = 0.5
[channel B]
app_version = 3.0.1.9
module_serial = 0x10
silent_chip = yes
silent_chip_for = 1
)", scenario, error)) << error;
  const AdapterSetup& adapter = scenario.adapters.at(0);
  EXPECT_EQ(adapter.unplugAt, 5.0);
  EXPECT_EQ(adapter.replugAfter, 2.5);
  EXPECT_EQ(adapter.unplugEvery, 60.0);
  EXPECT_EQ(adapter.unplugFor, 3.0);
  EXPECT_EQ(adapter.channelA.signal.speed, -1.5);
  EXPECT_EQ(adapter.channelA.hwaPins, 7);
  EXPECT_EQ(adapter.channelA.eeprom, (std::map<std::uint8_t, std::uint8_t>{{0x00, 0x00}, {0x0C, 0x48}, {0x0D, 0x10}, {0x0E, 0x77}, {0x0F, 0x3F}}));
  EXPECT_EQ(adapter.channelA.faults.failReadStatus, 4u);
  EXPECT_TRUE(adapter.channelA.faults.noSyncAnswer);
  EXPECT_DOUBLE_EQ(adapter.channelA.rd0FetchSeconds, 250e-9);
  EXPECT_EQ(adapter.channelA.faults.failWriteStatus, d2xx::kIoError) << "a time alone fails with the I/O error";
  EXPECT_EQ(adapter.channelB.morva.appVersion, 0x03000109u);
  EXPECT_EQ(adapter.channelB.morva.serialNumber, 16u);

  // When each fault is in force, by seconds after the start.
  struct Case {
    const char* name;
    const FaultTime& fault;
    std::vector<std::pair<double, bool>> activeAt;
  };
  const FaultSetup& a = adapter.channelA.faults;
  const FaultSetup& b = adapter.channelB.faults;
  const Case cases[] = {
      {"fail_read", a.failRead, {{0.0, true}, {1e6, true}}},
      {"fail_write_at", a.failWrite, {{6.99, false}, {7.0, true}, {1e6, true}}},
      {"drop_answers_at/_for", a.dropAnswers, {{2.49, false}, {2.5, true}, {2.99, true}, {3.0, false}}},
      {"silent_chip_for", b.silentChip, {{0.0, true}, {0.99, true}, {1.0, false}}},
      {"no silent_chip", a.silentChip, {{0.0, false}, {5.0, false}}},
  };
  for (const Case& c : cases) {
    for (const auto& [seconds, active] : c.activeAt) EXPECT_EQ(c.fault.ActiveAt(seconds), active) << c.name << " at " << seconds;
  }
}

}  // namespace
}  // namespace sim::testing
