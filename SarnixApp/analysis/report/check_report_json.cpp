/*
 * Builds the check's JSON report. A header holds channel, adapter, chip, date and EEPROM entries.
 * Then come the overall verdict, the direction and the speed range. Finally, for the raw and the
 * corrected signal, there are the period counts and each figure's mean, extremes, tolerance bands
 * and verdict. Numbers are rounded to four decimals, and non-finite ones become null.
 */
#include "SarnixApp/analysis/report/check_report_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace analysis {
namespace {

// Converts by the view's length, so the text needs no terminating zero.
QString Text(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Four decimals; null where there is no value.
QJsonValue Number(double value) {
  // Example: 1.234567 scales to 12345.67, rounds to 12346 and gives 1.2346; NaN or infinity gives
  // null.
  return std::isfinite(value) ? QJsonValue(std::round(value * 1e4) / 1e4) : QJsonValue(QJsonValue::Null);
}

// Period counts are written as 64-bit integers; each figure's key, unit and verdict come from its
// own entry.
QJsonObject Signal(const SignalResult& signal) {
  QJsonArray figures;
  for (const FigureResult& f : signal.figures) {
    figures.append(QJsonObject{{"name", Text(f.figure->key)},
                               {"unit", Text(f.figure->unit)},
                               {"value", Number(f.mean)},
                               {"min", Number(f.min)},
                               {"max", Number(f.max)},
                               {"pass_low", Number(f.tolerance.passLow)},
                               {"pass_high", Number(f.tolerance.passHigh)},
                               {"limit_low", Number(f.tolerance.limitLow)},
                               {"limit_high", Number(f.tolerance.limitHigh)},
                               {"verdict", Text(VerdictName(f.verdict))}});
  }
  return {{"periods", static_cast<qint64>(signal.analysis.periods.size())},
          {"sparse_periods", static_cast<qint64>(signal.analysis.sparsePeriods)},
          {"verdict", Text(VerdictName(signal.verdict))},
          {"figures", figures}};
}

}  // namespace

QByteArray CheckReportJson(const CheckReportHeader& header, const CheckResult& result) {
  QJsonObject eeprom;
  // Each EEPROM entry becomes one string member, keyed by its name.
  for (const auto& [name, value] : header.eeprom) eeprom[QString::fromStdString(name)] = QString::fromStdString(value);
  QJsonObject report{
      {"channel", QString::fromStdString(header.channel)},
      {"adapter", QString::fromStdString(header.adapterSerial)},
      {"chip", QString::fromStdString(header.chip)},
      {"date", QString::fromStdString(header.date)},
      {"eeprom", eeprom},
      {"source", "recording"},
      {"samples", static_cast<qint64>(result.raw.analysis.samples)},
      {"seconds", Number(result.raw.analysis.seconds)},
      {"verdict", Text(result.VerdictText())},
      {"direction", Text(DirectionName(result.direction))},
      {"speed", QJsonObject{{"unit", "periods/s"},
                            {"min", Number(result.minSpeed)},
                            {"max", Number(result.maxSpeed)},
                            {"mean", Number(result.meanSpeed)}}},
      {"raw", Signal(result.raw)},
      {"corrected", Signal(result.corrected)},
  };
  // The key appears only when the result holds a count of reference marks; otherwise it is left
  // out rather than written as null.
  if (result.referenceMarks) report["reference_marks"] = *result.referenceMarks;
  // Indented output keeps the saved report readable by hand.
  return QJsonDocument(report).toJson(QJsonDocument::Indented);
}

}  // namespace analysis
