// The widget-free pieces of live values out: the JSON line, the broker address, the credentials
// file and the bounded queue.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "SarnixApp/device/chip_registers.h"
#include "SarnixApp/live/broker_address.h"
#include "SarnixApp/live/broker_credentials.h"
#include "SarnixApp/live/live_json.h"
#include "SarnixApp/live/publish_queue.h"

namespace {

// Records a test failure showing the line when it is not valid JSON, but still returns the object
// (empty then) so the following checks show which fields differ.
QJsonObject Parsed(const std::string& line) {
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError) << line;
  return document.object();
}

// The values exercise rounding: -123.456, 1.0456 and 16000.4 must come out as -123.46, 1.046 and
// 16000 under the decimals checked below.
LiveSample Sample(int channel, std::uint32_t statusWord) {
  LiveSample sample;
  sample.Channel = channel;
  sample.ChipType = chip::kChipKvTaliq;
  sample.Sequence = 41;
  sample.Milliseconds = 1234;
  sample.Time = std::chrono::system_clock::time_point(std::chrono::milliseconds(1765760523456));  // 2025-12-15T01:02:03.456Z
  sample.StatusWord = statusWord;
  sample.Values.Value(kSineAdc) = -123.456;
  sample.Values.Value(kSineGain) = 1.0456;
  sample.Values.Value(kPhase) = 16000.4;
  return sample;
}

TEST(LiveJson, OneLineWithTheExportsNamesUnitsAndDecimalsAndTheFlagsByName) {
  std::string error;
  // Asked for as "phase (PHI)" but written as "Phase (PHI)": the selection accepts a different
  // letter case and the JSON uses the export's own spelling.
  const auto values = SelectLiveValues({"phase (PHI)", "Sine ADC", "Sine Gain"}, error);
  ASSERT_TRUE(values) << error;
  // The adapter name holds a quote and a slash so the line must escape them and still parse.
  const LiveJsonFormat format("SX\"24/1", *values);
  const std::string line = format.Line(Sample(0, 0x00901211));
  // One sample must be one line, so line-based readers see one record per sample.
  EXPECT_EQ(line.find('\n'), std::string::npos);
  const QJsonObject sample = Parsed(line);
  EXPECT_EQ(sample["time"].toString(), "2025-12-15T01:02:03.456Z");
  EXPECT_EQ(sample["ms"].toInt(), 1234);
  EXPECT_EQ(sample["adapter"].toString(), "SX\"24/1");
  EXPECT_EQ(sample["channel"].toString(), "A");
  EXPECT_EQ(sample["chip"].toString(), "KV-Taliq");
  EXPECT_EQ(sample["seq"].toInt(), 41);
  // The export's decimals: two for millivolts, three for a gain, none for increments.
  EXPECT_NE(line.find("\"values\":{\"Phase (PHI)\":16000,\"Sine ADC\":-123.46,\"Sine Gain\":1.046}"), std::string::npos)
      << line;
  EXPECT_EQ(sample["units"].toObject()["Sine Gain"].toString(), "times");
  EXPECT_EQ(sample["status"].toObject()["word"].toString(), "0x00901211");
  // Bits 0, 4, 9 and 12: the names differ between the chips.
  EXPECT_EQ(sample["status"].toObject()["flags"].toArray(), (QJsonArray{"EVLOW", "EABZ", "TRGPIN", "ZSTAT"}));
  // The same status word on channel 1 yields the same bit positions but partly different flag
  // names.
  const QJsonObject morva = Parsed(format.Line(Sample(1, 0x00901211)));
  EXPECT_EQ(morva["chip"].toString(), "Morva module");
  EXPECT_EQ(morva["status"].toObject()["flags"].toArray(), (QJsonArray{"EVLOW", "EADOVR", "EPGAL", "ZSTAT"}));
}

TEST(LiveJson, ChoosingValuesNamesTheUnknownOne) {
  std::string error;
  // An unknown name fails the whole selection, and the message lists the valid names so the user
  // can correct it.
  EXPECT_FALSE(SelectLiveValues({"Sine ADC", "Speed"}, error));
  EXPECT_NE(error.find("there is no value 'Speed'; the values are Sine ADC, Sine Offset"), std::string::npos) << error;
  EXPECT_EQ(AllLiveValues().size(), 14u);
}

TEST(BrokerAddress, ReadsTheFormsAndRefusesTheRest) {
  struct Case {
    const char* text;
    bool tls;
    const char* host;
    int port;
    const char* prefix;
  };
  // Default ports follow the scheme (1883 for mqtt, 8883 for mqtts), a trailing slash of the
  // prefix is dropped, and an IPv6 host loses its brackets.
  const Case good[] = {
      {"mqtt://broker.plant/line1", false, "broker.plant", 1883, "line1"},
      {"mqtts://broker.plant/line1/station", true, "broker.plant", 8883, "line1/station"},
      {"mqtt://127.0.0.1:1884/l/", false, "127.0.0.1", 1884, "l"},
      {"mqtt://[::1]:1885/l", false, "::1", 1885, "l"},
  };
  for (const Case& c : good) {
    std::string error;
    const auto address = ParseBrokerAddress(c.text, error);
    ASSERT_TRUE(address) << c.text << ": " << error;
    EXPECT_EQ(address->tls, c.tls);
    EXPECT_EQ(address->host, c.host);
    EXPECT_EQ(address->port, c.port);
    EXPECT_EQ(address->prefix, c.prefix);
  }
  // Refused: another scheme, an empty host, port 0, a non-numeric port, an empty prefix, user
  // info, an empty topic level, the wildcards + and #, and an unclosed bracket; each must come
  // with an error text.
  for (const char* bad : {"http://h/p", "mqtt:///p", "mqtt://h:0/p", "mqtt://h:12x/p", "mqtt://h/", "mqtt://u:pw@h/p",
                          "mqtt://h/a//b", "mqtt://h/a/+", "mqtt://h/#", "mqtt://[::1/p"}) {
    std::string error;
    EXPECT_FALSE(ParseBrokerAddress(bad, error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
}

class Credentials : public testing::Test {
 protected:
  // A folder per process id keeps parallel runs apart; clearing the three variables keeps the
  // machine's environment out, and XDG_CONFIG_HOME points the default credentials path into the
  // folder.
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() / ("credentials_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
    for (const char* name : {"SARNIX_MQTT_USERNAME", "SARNIX_MQTT_PASSWORD", "SARNIX_MQTT_CA_FILE"}) unsetenv(name);
    setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // The mode is set after writing because the stream creates the file with the process's default
  // mode.
  std::filesystem::path Write(const std::string& text, mode_t mode) {
    const auto path = folder_ / "mqtt-credentials";
    std::ofstream(path) << text;
    ::chmod(path.c_str(), mode);
    return path;
  }

  std::filesystem::path folder_;
};

TEST_F(Credentials, ComeFromAPrivateFileAndTheEnvironmentWinsKeyByKey) {
  // Comment lines are skipped, spaces around '=' are trimmed and the value keeps everything after
  // the first '=', as "s3cret=x" shows.
  const auto path = Write("# the line's broker\nusername = station7\npassword = s3cret=x\nca_file = /etc/ca.pem\n", 0600);
  std::string error;
  auto credentials = LoadBrokerCredentials(path, error);
  ASSERT_TRUE(credentials) << error;
  EXPECT_EQ(credentials->username, "station7");
  EXPECT_EQ(credentials->password, "s3cret=x");
  EXPECT_EQ(credentials->caFile, "/etc/ca.pem");
  // The environment overrides only the key it sets: the password changes while the user name still
  // comes from the file.
  setenv("SARNIX_MQTT_PASSWORD", "from-env", 1);
  credentials = LoadBrokerCredentials(path, error);
  ASSERT_TRUE(credentials);
  EXPECT_EQ(credentials->username, "station7");
  EXPECT_EQ(credentials->password, "from-env");
  unsetenv("SARNIX_MQTT_PASSWORD");
  // Without a named file the default one is read when it exists.
  const auto fromDefault = std::filesystem::path(folder_ / "Sarnix-Monitor" / "mqtt-credentials");
  std::filesystem::create_directories(fromDefault.parent_path());
  std::filesystem::copy_file(path, fromDefault);
  ::chmod(fromDefault.c_str(), 0600);
  EXPECT_EQ(DefaultCredentialsPath(), fromDefault);
  credentials = LoadBrokerCredentials({}, error);
  ASSERT_TRUE(credentials) << error;
  EXPECT_EQ(credentials->username, "station7");
}

TEST_F(Credentials, RefusesAFileOthersCanReadAndNeverEchoesALine) {
  struct Case {
    const char* text;
    mode_t mode;
    const char* message;
  };
  const Case cases[] = {
      {"password = x\n", 0644, "can be read or changed by other users (mode 0644); make it private with: chmod 600"},
      {"password = x\n", 0640, "(mode 0640)"},
      {"password = x\n", 0602, "(mode 0602)"},
      {"user = x\npasswd hunter2\n", 0600, "line 1 of the credentials file"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(LoadBrokerCredentials(Write(c.text, c.mode), error)) << c.message;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    EXPECT_EQ(error.find("hunter2"), std::string::npos) << error;
  }
  std::string error;
  // A missing file is an error too, not an empty set of credentials.
  EXPECT_FALSE(LoadBrokerCredentials(folder_ / "missing", error));
  EXPECT_NE(error.find("cannot be opened"), std::string::npos) << error;
}

// A message on a values topic whose payload is the number, so the queue's order can be read from
// the payloads.
OutgoingMessage Value(int number) { return {"p/s/A/values", std::to_string(number), false}; }

// The newest samples stay; every one pushed out is counted, and one put back after a failed send
// keeps its place at the front.
TEST(PublishQueue, KeepsTheNewestAndCountsEveryDroppedSample) {
  // Capacity 3: pushes 0 to 4 return true three times, then false as 3 and 4 push out 0 and 1;
  // Dropped is 2 and the queue holds 2, 3, 4. After Push(5) the queue is full again, so the
  // PutBack costs one more (Dropped 3); DropAll counts the two left, giving 5.
  PublishQueue queue(3);
  for (int number = 0; number < 5; ++number) EXPECT_EQ(queue.Push(Value(number)), number < 3);
  EXPECT_EQ(queue.Dropped(), 2u);
  OutgoingMessage first = queue.Pop();
  EXPECT_EQ(first.payload, "2");
  queue.PutBack(std::move(first));
  EXPECT_EQ(queue.Size(), 3u);
  EXPECT_EQ(queue.Pop().payload, "2");
  queue.Push(Value(5));
  queue.PutBack(Value(3));  // the queue filled up meanwhile: the oldest goes
  EXPECT_EQ(queue.Dropped(), 3u);
  EXPECT_EQ(queue.Pop().payload, "3");
  queue.DropAll();
  EXPECT_TRUE(queue.Empty());
  EXPECT_EQ(queue.Dropped(), 5u);
}

}  // namespace
