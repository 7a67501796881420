// What the command line asks for, fully checked: every request here can run without further
// validation, so a bad argument never causes a transfer.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "SarnixApp/acquisition/export_writer.h"
#include "SarnixApp/analysis/check_tolerances.h"
#include "SarnixApp/device/chip_registers.h"
#include "SarnixApp/live/broker_address.h"
#include "SarnixApp/live/broker_credentials.h"
#include "SarnixApp/scope/value_catalogue.h"

namespace sarnixctl {

// How to find and open the adapter.
struct AdapterSettings {
  std::string serial;  // the adapter's common serial or its channel-A serial; empty: the only one
  std::uint16_t clockDivisor = 2;
  std::uint8_t waitAfterRd0 = 22;
  std::uint8_t hwa = 255;  // 255: no hardware address
};

struct GlobalOptions {
  std::optional<std::string> scenario;  // set by --simulate; empty: the default emulated adapter
  std::string tracePath;
  bool json = false;
  bool verbose = false;
  bool force = false;  // register access also on a channel without an identified chip
  AdapterSettings adapter;
};

struct ListRequest {};
struct InfoRequest {};
struct ReadRequest {
  int channel;
  std::uint8_t address;
  unsigned width;
};
struct WriteRequest {
  int channel;
  std::uint8_t address;
  unsigned width;
  std::uint32_t value;
};
struct ChipCommandRequest {
  int channel;
  chip::CommandInfo command;
};
struct ConfigReadRequest {
  int channel;
};
struct ConfigWriteRequest {
  int channel;
  chip::ChipConfigImage image;
};
struct EepromReadRequest {
  int channel;
};
struct EepromProgramRequest {
  int channel;
  chip::ChipConfigImage image;
};
struct EepromVerifyRequest {
  int channel;
  chip::ChipConfigImage image;
};


// When a recording ends: once the stream file holds this many samples, or after this time.
struct SampleTarget {
  int count;
};
struct TimeTarget {
  std::chrono::milliseconds duration;
};

struct RecordExport {
  std::string path;
  ExportFormat format;
  ExportType type;
};
struct RecordRequest {
  int channel;
  std::variant<SampleTarget, TimeTarget> until;
  int intervalMs;
  int maxSamples;                         // records in the stream ring file
  std::optional<std::string> streamDirectory;  // none: the settings' default
  std::optional<RecordExport> exportTo;
};

// Publishing to a broker instead of standard output.
struct MqttTarget {
  BrokerAddress address;
  BrokerCredentials credentials;
  std::size_t queueCapacity;  // samples waiting while the broker is away
  bool required;              // no broker at the start: fail instead of trying again
};

// Live values of one or both channels until a termination signal or a closed pipe ends them.
struct WatchRequest {
  std::vector<int> channels;
  std::vector<_STRUCT_WERTE_XY> values;  // catalogue entries, in the order given
  int intervalMs;
  std::optional<MqttTarget> mqtt;
};

// Fast capture of channel A.
struct CaptureRequest {
  double seconds;
  std::optional<std::string> outPath;  // none: a private temporary file, removed at the end
  std::optional<RecordExport> exportTo;
};

// A signal check on the channel's recording.
struct CheckRequest {
  int channel;
  std::chrono::milliseconds duration;
  analysis::CheckTolerances tolerances;
  std::optional<std::string> reportPath;  // the PDF report
  std::optional<MqttTarget> mqtt;         // the broker that keeps the result on its check topic
};

using DeviceRequest = std::variant<ListRequest, InfoRequest, ReadRequest, WriteRequest,
                                   ChipCommandRequest, ConfigReadRequest, ConfigWriteRequest,
                                   EepromReadRequest, EepromProgramRequest, EepromVerifyRequest,
                                   RecordRequest, WatchRequest, CaptureRequest, CheckRequest>;

// Document files need no adapter.
struct DocNewRequest {
  std::string path;
};
struct DocShowRequest {
  std::string path;
};
struct DocUpgradeRequest {
  std::string path;
  bool confirmed;  // --yes: no question
};

using DocumentRequest = std::variant<DocNewRequest, DocShowRequest, DocUpgradeRequest>;

struct ShowHelp {
  std::string text;
};
struct ShowVersion {};

struct Invocation {
  GlobalOptions options;
  std::variant<ShowHelp, ShowVersion, DeviceRequest, DocumentRequest> action;
};

// A refused command line: what is wrong and the usage line of the command concerned.
struct UsageError {
  std::string message;
  std::string usage;
};

}  // namespace sarnixctl
