// Live values through a real mosquitto broker on this computer:
//  - latency from the chip's sample (its read time in the JSON line) to a subscriber, with
//    sarnixctl watch measuring channel A of the emulated adapter at 100 ms, against the same
//    payloads published by a bare libmosquitto client;
//  - forwarding throughput: records converted, formatted and published at QoS 1 through the
//    bounded queue, against a bare libmosquitto QoS 1 loop publishing the same payloads. The
//    records come straight from memory, the fastest source there is.
#include <benchmark/benchmark.h>
#include <mosquitto.h>

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <thread>
#include <vector>

#include "SarnixApp/live/live_json.h"
#include "SarnixApp/live/live_sample.h"
#include "SarnixApp/live/mqtt_publisher.h"
#include "bench/side_by_side.h"
#include "tests/live/broker_process.h"
#include "tests/sarnixctl/program_run.h"

namespace {

using Clock = std::chrono::steady_clock;

double Percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1))];
}

// Milliseconds from the "time" in each JSON payload to its arrival.
std::vector<double> Latencies(const std::vector<ReceivedMessage>& messages, const std::string& topic) {
  std::vector<double> latencies;
  for (const ReceivedMessage& message : messages) {
    if (message.topic != topic) continue;
    const QJsonObject json = QJsonDocument::fromJson(QByteArray::fromStdString(message.payload)).object();
    const QDateTime sent = QDateTime::fromString(json["time"].toString(), Qt::ISODateWithMs);
    const auto received = std::chrono::duration_cast<std::chrono::milliseconds>(message.received.time_since_epoch());
    latencies.push_back(static_cast<double>(received.count() - sent.toMSecsSinceEpoch()));
  }
  return latencies;
}

// A bare libmosquitto client publishing at QoS 1; Published() counts the acknowledgements.
class BareClient {
 public:
  explicit BareClient(int port) {
    mosquitto_lib_init();
    client_ = mosquitto_new(nullptr, true, this);
    mosquitto_publish_callback_set(client_, [](mosquitto*, void* self, int) {
      auto& client = *static_cast<BareClient*>(self);
      {
        std::lock_guard lock(client.mutex_);
        ++client.acknowledged_;
      }
      client.changed_.notify_all();
    });
    connected_ = mosquitto_connect(client_, "127.0.0.1", port, 30) == MOSQ_ERR_SUCCESS &&
                 mosquitto_loop_start(client_) == MOSQ_ERR_SUCCESS;
  }
  ~BareClient() {
    mosquitto_disconnect(client_);
    mosquitto_loop_stop(client_, true);
    mosquitto_destroy(client_);
  }
  bool Connected() const { return connected_; }
  bool Publish(const std::string& topic, const std::string& payload) {
    return mosquitto_publish(client_, nullptr, topic.c_str(), static_cast<int>(payload.size()), payload.data(), 1,
                             false) == MOSQ_ERR_SUCCESS;
  }
  // Waits until `count` acknowledgements in all have come.
  bool WaitForAcknowledged(long long count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return acknowledged_ >= count; });
  }

 private:
  mosquitto* client_ = nullptr;
  bool connected_ = false;
  std::mutex mutex_;
  std::condition_variable changed_;
  long long acknowledged_ = 0;
};

struct LatencyRun {
  std::vector<double> live;  // ms, one per sample
  std::vector<double> bare;
  std::string error;
};

// One run serves both latency figures: sarnixctl watch for 6 s, then 200 bare publications.
const LatencyRun& MeasureLatency() {
  static const LatencyRun run = [] {
    LatencyRun result;
    const ScratchFolder scratch;
    BrokerProcess broker(scratch.File("broker"));
    if (!broker.Start()) return LatencyRun{{}, {}, "mosquitto does not start"};
    Subscriber subscriber(broker.Port(), "bench/#");
    constexpr long kSamples = 600;  // a tick brings 10 on channel A: 6 s
    const std::string topic = "bench/SX240001/A/values";
    const auto count = [](const std::vector<ReceivedMessage>& messages, const std::string& wanted) {
      return std::count_if(messages.begin(), messages.end(), [&](const auto& m) { return m.topic == wanted; });
    };
    {
      StartedProgram watch({"--simulate", "watch", "--channel", "A", "--interval", "100", "--mqtt", broker.Url("bench")},
                           scratch, "watch");
      const bool arrived = subscriber.WaitFor([&](const auto& messages) { return count(messages, topic) >= kSamples; });
      kill(watch.Pid(), SIGTERM);
      watch.Finish();
      if (!arrived) return LatencyRun{{}, {}, "the samples did not arrive"};
    }
    result.live = Latencies(subscriber.Messages(), topic);

    // The same payload published by a bare client, its time taken just before, 5 ms apart.
    BareClient client(broker.Port());
    const std::string bareTopic = "bench/bare";
    std::string sample;
    for (const ReceivedMessage& message : subscriber.Messages()) {
      if (message.topic == topic) sample = message.payload;
    }
    constexpr int kBare = 200;
    for (int i = 0; i < kBare && client.Connected(); ++i) {
      std::string payload = sample;
      const std::string now = IsoTime(std::chrono::system_clock::now());
      payload.replace(payload.find("\"time\":\"") + 8, now.size(), now);
      client.Publish(bareTopic, payload);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!client.WaitForAcknowledged(kBare) ||
        !subscriber.WaitFor([&](const auto& messages) { return count(messages, bareTopic) >= kBare; })) {
      return LatencyRun{{}, {}, "the bare publications did not arrive"};
    }
    result.bare = Latencies(subscriber.Messages(), bareTopic);
    return result;
  }();
  return run;
}

void ReportLatency(benchmark::State& state, double fraction, const std::string& unit, const std::string& target) {
  for (auto _ : state) MeasureLatency();
  const LatencyRun& run = MeasureLatency();
  if (!run.error.empty()) {
    state.SkipWithError(run.error.c_str());
    return;
  }
  const double live = Percentile(run.live, fraction);
  const double bare = Percentile(run.bare, fraction);
  state.counters["samples"] = static_cast<double>(run.live.size());
  bench::ReportFigure(state, live, bare, bare > 0 ? live / bare : 0, unit, target);
}

// The chip's samples of one tick are read one after the other and published together, so the
// first of a batch waits for the rest: the median sits near half a batch's read time.
void BM_LiveLatencyMedian(benchmark::State& state) { ReportLatency(state, 0.5, "ms", "value<=50"); }
void BM_LiveLatencyP99(benchmark::State& state) { ReportLatency(state, 0.99, "ms", "value<=100"); }
BENCHMARK(BM_LiveLatencyMedian)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LiveLatencyP99)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr int kRecordsPerRound = 2000;

// Records whose values move from one to the next, as a turning encoder gives them.
std::vector<_STRUCT_ROHWERTE> MovingRecords() {
  std::vector<_STRUCT_ROHWERTE> records(kRecordsPerRound);
  for (int i = 0; i < kRecordsPerRound; ++i) {
    MeasurementRegisters registers;
    registers.Mval = static_cast<std::uint32_t>(i * 40);
    registers.Cnt = static_cast<std::uint32_t>(i * 37);
    registers.Adc = static_cast<std::uint32_t>((i * 977) & 0xFFFF) | (static_cast<std::uint32_t>((i * 613) & 0xFFFF) << 16);
    registers.Vel2 = static_cast<std::uint32_t>(i * 8);
    DecodeSample(0, registers, records[static_cast<std::size_t>(i)]);
    records[static_cast<std::size_t>(i)].TimeStamp = static_cast<std::uint32_t>(i);
  }
  return records;
}

void BM_ForwardingAgainstBareLoop(benchmark::State& state) {
  const ScratchFolder scratch;
  BrokerProcess broker(scratch.File("broker"));
  std::string error;
  const auto address = ParseBrokerAddress(broker.Url("bench"), error);
  if (!broker.Start() || !address) {
    state.SkipWithError("mosquitto does not start");
    return;
  }
  MqttPublisher publisher(*address, {}, "SX240001", 100000, [](const std::string&) {});
  BareClient bare(broker.Port());
  if (!publisher.Start(error) || !publisher.WaitUntilConnected(std::chrono::seconds(10), error) || !bare.Connected()) {
    state.SkipWithError("no connection to the broker");
    return;
  }
  AcquisitionState acquisition;
  acquisition.ChipType[0] = 1;
  const LiveJsonFormat format("SX240001", AllLiveValues());
  LiveSampleSource source(acquisition, [] { return std::uint32_t{kRecordsPerRound}; },
                          [&](const LiveSample& sample) { publisher.PublishValues(sample.Channel, format.Line(sample)); });
  const std::vector<_STRUCT_ROHWERTE> records = MovingRecords();
  // The bare loop gets the very payloads the forwarding makes, ready beforehand.
  std::vector<std::string> payloads;
  LiveSampleSource rendering(acquisition, [] { return std::uint32_t{kRecordsPerRound}; },
                             [&](const LiveSample& sample) { payloads.push_back(format.Line(sample)); });
  rendering.Take(0, records.data(), kRecordsPerRound);
  long long barePublished = 0;

  const bench::RoundTimes times = bench::RunSideBySide(
      state,
      [&] {
        for (int first = 0; first < kRecordsPerRound; first += 10) source.Take(0, records.data() + first, 10);
        return publisher.WaitUntilSent(std::chrono::seconds(30));
      },
      [&] {
        for (const std::string& payload : payloads) {
          if (!bare.Publish("bench/bare/A/values", payload)) return false;
        }
        barePublished += kRecordsPerRound;
        return bare.WaitForAcknowledged(barePublished);
      });
  bench::ReportThroughput(state, times, kRecordsPerRound, "samples/s", "ratio>=0.8");
}
BENCHMARK(BM_ForwardingAgainstBareLoop)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
