/*
 * Runs the signal check on one channel. It records the channel for the requested time into stream
 * ring files in a fresh temporary folder, reads the records back oldest first, analyses them
 * against the tolerances and builds the JSON report. When a PDF is requested, a headless Qt GUI
 * application is started and the EEPROM words are read before recording, so a failed read ends the
 * command before the adapter records. With MQTT, the rendered report is published to the broker's
 * retained check topic. A failed PDF or publish is appended to the message and turns the exit
 * status to 1.
 */
#include "tools/sarnixctl/check_command.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <vector>

#include "SarnixApp/acquisition/talq_doc.h"
#include "SarnixApp/analysis/recorded_signals.h"
#include "SarnixApp/analysis/report/check_report_pdf.h"
#include "SarnixApp/analysis/signal_check.h"
#include "SarnixApp/live/mqtt_publisher.h"
#include "tools/sarnixctl/recording.h"

namespace sarnixctl {
namespace {

constexpr int kCheckIntervalMs = 100;  // the recording's fastest sampling

// Four decimals are far below what any figure resolves; JSON null where there is no value.
Real Rounded(double value) { return Real{std::round(value * 1e4) / 1e4}; }

Node Figures(const analysis::SignalResult& signal) {
  Node figures = Node::EmptyArray();
  for (const analysis::FigureResult& f : signal.figures) {
    Node figure;
    // Each figure carries its mean as the value, its extremes over the periods, and the pass band
    // and limits of its tolerance.
    figure.Add("name", f.figure->key)
        .Add("unit", f.figure->unit)
        .Add("value", Rounded(f.mean))
        .Add("min", Rounded(f.min))
        .Add("max", Rounded(f.max))
        .Add("pass_low", Rounded(f.tolerance.passLow))
        .Add("pass_high", Rounded(f.tolerance.passHigh))
        .Add("limit_low", Rounded(f.tolerance.limitLow))
        .Add("limit_high", Rounded(f.tolerance.limitHigh))
        .Add("verdict", analysis::VerdictName(f.verdict));
    figures.Append(std::move(figure));
  }
  return figures;
}

Node SignalReport(const analysis::SignalResult& signal) {
  Node report;
  report.Add("periods", signal.analysis.periods.size())
      .Add("sparse_periods", signal.analysis.sparsePeriods)
      .Add("verdict", analysis::VerdictName(signal.verdict))
      .Add("figures", Figures(signal));
  return report;
}

Node CheckReport(const CheckRequest& request, const CheckedDevice& device, const analysis::CheckInput& input,
                 const analysis::CheckResult& result) {
  Node speed;
  speed.Add("unit", "periods/s")
      .Add("min", Rounded(result.minSpeed))
      .Add("max", Rounded(result.maxSpeed))
      .Add("mean", Rounded(result.meanSpeed));
  Node report;
  report.Add("channel", ChannelName(request.channel))
      .Add("adapter", device.adapterSerial)
      .Add("chip", device.chip)
      .Add("source", "recording")
      .Add("samples", input.raw.size())
      .Add("seconds", Rounded(result.raw.analysis.seconds))
      .Add("verdict", result.VerdictText())
      .Add("direction", analysis::DirectionName(result.direction))
      .Add("speed", std::move(speed));
  // Only a source that counts the marks tells them; the recording does not.
  if (result.referenceMarks) report.Add("reference_marks", *result.referenceMarks);
  report.Add("raw", SignalReport(result.raw))
      .Add("corrected", SignalReport(result.corrected));
  return report;
}

// The recording's records, oldest first.
std::vector<_STRUCT_ROHWERTE> Records(CStreamRingFile& stream) {
  // The vector is sized from the record count before the read. A failed read empties it, so the
  // analysis sees no records rather than a partial set.
  std::vector<_STRUCT_ROHWERTE> records(static_cast<std::size_t>(stream.GetRecordCount()));
  if (records.empty()) return records;
  const int count = static_cast<int>(records.size());
  if (!stream.ReadAt(0, records.data(), count, stream.GetWritePosition(), false)) records.clear();
  return records;
}

// A ring large enough for the whole check: every tick's batch and one tick more.
int RingSize(int channel, std::chrono::milliseconds duration) {
  // The tick count uses integer division plus two. Example: 20 s gives 20000 / 100 + 2 = 202
  // ticks; with channel A's 10 samples per tick that is 2020 records. The ring never drops below
  // 1000 records.
  const long long ticks = duration.count() / kCheckIntervalMs + 2;
  return static_cast<int>(std::max<long long>(1000, ticks * CTalqDoc::kBatchSize[static_cast<std::size_t>(channel)]));
}

// The configuration words as the chip's EEPROM holds them, named.
std::optional<std::vector<std::pair<std::string, std::string>>> EepromWords(CTalqModell& model, int channel) {
  chip::ChipConfigImage image;
  // Any status other than d2xx::kOk gives nullopt, which RunCheck turns into exit status 1 before
  // anything is recorded.
  if (model.ReadEepromImage(channel, image) != d2xx::kOk) return std::nullopt;
  return analysis::ConfigurationWords(image);
}

// The PDF needs fonts, so a GUI application object; it shows nothing, so it needs no display.
void StartReportApplication(std::optional<QGuiApplication>& application) {
  // Static because QGuiApplication keeps references to argc and argv for its whole lifetime. The
  // -platform offscreen arguments select Qt's offscreen platform plugin.
  static int argc = 3;
  static char program[] = "sarnixctl", platform[] = "-platform", offscreen[] = "offscreen";
  static char* argv[] = {program, platform, offscreen, nullptr};
  application.emplace(argc, argv);
}

// Leaves the report on the broker's retained check topic; why that failed, or nothing. One result
// is the whole point, so the broker must answer now rather than after retries.
std::optional<std::string> Publish(const MqttTarget& target, const std::string& serial, const LiveStatus& status,
                                   const std::string& json) {
  // Bounds each of the three waits: connecting, sending and stopping.
  constexpr auto kBrokerWait = std::chrono::seconds(10);
  MqttPublisher publisher(target.address, target.credentials, serial, target.queueCapacity,
                          [](const std::string& text) { std::fprintf(stderr, "sarnixctl: %s\n", text.c_str()); });
  std::string error;
  // Start and the connect wait both fill error. A broker not reachable within the wait fails the
  // publish at once, with no retries.
  if (!publisher.Start(error) || !publisher.WaitUntilConnected(kBrokerWait, error)) {
    return "publishing the check failed: " + error;
  }
  publisher.SetStatus(status);
  publisher.PublishCheck(json);
  // A timeout here means the broker did not confirm the message, and counts as a failed publish.
  if (!publisher.WaitUntilSent(kBrokerWait)) return "publishing the check failed: the broker did not take it";
  publisher.Stop(kBrokerWait);
  return std::nullopt;
}

}  // namespace

Outcome RunCheck(const CheckRequest& request, CTalqModell& model, const CheckedDevice& device) {
  // The check's recording lives in a folder of its own, so the monitor's stream files stay as
  // they are.
  QTemporaryDir folder;
  // QTemporaryDir removes the folder and the ring files in it when RunCheck returns.
  if (!folder.isValid()) return {kExitDeviceError, std::nullopt, "cannot create a folder for the check's recording"};
  const RecordRequest recording{request.channel,          TimeTarget{request.duration},
                                kCheckIntervalMs,         RingSize(request.channel, request.duration),
                                folder.path().toStdString(), std::nullopt};
  // Kept alive to the end of RunCheck, because the PDF is written near the end and needs it.
  std::optional<QGuiApplication> application;
  analysis::CheckReportHeader header{device.adapterSerial, device.chip, std::string(ChannelName(request.channel)),
                                     QDateTime::currentDateTime().toString(Qt::ISODate).toStdString(), {}};
  if (request.reportPath) {
    StartReportApplication(application);
    auto words = EepromWords(model, request.channel);
    if (!words) return {kExitDeviceError, std::nullopt, "reading the EEPROM configuration for the report failed"};
    header.eeprom = std::move(*words);
  }
  AcquisitionState state;
  CStreamRingFile streams[2];
  // Record returns a message on failure. streams holds both channels' ring files, and only the
  // requested channel's is read below.
  if (auto failure = Record(recording, model, state, streams)) return {kExitDeviceError, std::nullopt, *failure};

  const std::vector<_STRUCT_ROHWERTE> records = Records(streams[request.channel]);
  const analysis::CheckInput input = analysis::SignalsFromRecords(request.channel, records);
  const analysis::CheckResult result = analysis::RunSignalCheck(input, request.tolerances);
  Node report = CheckReport(request, device, input, result);
  // A warn verdict passes, while too few periods fails whatever the verdict. The report is built
  // before the PDF and MQTT steps, so it is returned even when they fail.
  bool passed = !result.tooFewPeriods && result.verdict != analysis::Verdict::Fail;
  std::string message;
  if (!passed) message = "the signal check on channel " + std::string(ChannelName(request.channel)) + " gives " +
                         std::string(result.VerdictText());
  if (request.reportPath) {
    std::string error;
    if (analysis::WriteCheckReportPdf(*request.reportPath, header, input, result, request.tolerances, error)) {
      report.Add("report", *request.reportPath);
    } else {
      // Appended so that a failed verdict and a failed PDF are both reported.
      message += (message.empty() ? "" : "; ") + error;
      passed = false;
    }
  }
  if (request.mqtt) {
    LiveStatus status;
    // Only the checked channel's chip is filled in the status.
    status.chips[static_cast<std::size_t>(request.channel)] = device.chip;
    // The published JSON is the report as it stands at this point, including the PDF path if one
    // was written.
    if (auto error = Publish(*request.mqtt, model.OpenAdapterSerial(), status, RenderJson(report))) {
      message += (message.empty() ? "" : "; ") + *error;
      passed = false;
    }
  }
  return {passed ? kExitOk : kExitDeviceError, std::move(report), std::move(message)};
}

}  // namespace sarnixctl
