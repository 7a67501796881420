/*
 * Turns page settings into displayed texts and typed texts into settings: the SPI clock from its
 * divisor, the wait after RD0 in 250 ns steps, the display scale, the resolution list and stream
 * sizes in MByte, all with the locale's decimal point. ClockSearch steps the divisor up one per
 * tick while no chip is identified and falls back to the smallest divisor after kLastDivisor.
 */
#include "SarnixApp/config/program_page_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "SarnixApp/acquisition/stream_ring_file.h"
#include "SarnixApp/res/string_table.h"
#include "SarnixApp/shell/decimal_point.h"

namespace {

constexpr double kHighSpeedBaseMHz = 60.0;
constexpr double kFullSpeedBaseMHz = 12.0;

// Records times the record size, divided by 1 MiB (1048576 bytes).
double Megabytes(long long records) {
  return static_cast<double>(records) * CStreamRingFile::kRecordSize / 1048576.0;
}

}  // namespace

QString ClockFrequencyText(bool channelOpen, bool highSpeedBridge, int divisor, const QLocale& locale) {
  if (!channelOpen) return {};
  // The base clock is halved and divided by divisor + 1. On a high-speed bridge, divisor 2 gives
  // 60 / 2 / 3 = 10 MHz, shown as "= 10.00 MHz"; at full speed, divisor 5 gives 12 / 2 / 6 = 1
  // MHz.
  const double megahertz = (highSpeedBridge ? kHighSpeedBaseMHz : kFullSpeedBaseMHz) / 2.0 / (divisor + 1);
  QString text;
  if (megahertz < 0.001) {
    text = QString::asprintf("= %.2f Hz", megahertz * 1000000.0);
  } else if (megahertz < 1.0) {
    text = QString::asprintf("= %.2f kHz", megahertz * 1000.0);
  } else {
    text = QString::asprintf("= %.2f MHz", megahertz);
  }
  return LocalizeDecimalPoint(text, locale);
}

std::uint8_t WaitSettingFromNanoseconds(std::uint32_t nanoseconds) {
  // Rounded to the nearest step, then clamped to kWaitAfterRd0Range: 1000 ns gives 4 and 380 ns
  // (1.52 steps) gives 2.
  const long long steps = std::lround(static_cast<double>(nanoseconds) / kWaitStepNanoseconds);
  return static_cast<std::uint8_t>(Clamped(steps, kWaitAfterRd0Range));
}

std::optional<double> ParseDisplayScale(const QString& text) {
  const QByteArray number = QString(text).replace(QLatin1Char(','), QLatin1Char('.')).trimmed().toLatin1();
  double value = 0.0;
  // sscanf stops at the first non-number, so "1,5 mm" parses as 1.5, while text with no leading
  // number gives none.
  if (std::sscanf(number.constData(), "%lf", &value) != 1) return std::nullopt;
  return value;
}

QStringList DisplayResolutionItems(const QLocale& locale) {
  QStringList items{LocalizeDecimalPoint(QStringLiteral("1.0"), locale)};
  // Each decimal adds one zero before the final 1: 1 gives "0.1" and 3 gives "0.001".
  for (int decimals = 1; decimals <= kDisplayResolutionRange.maximum; ++decimals) {
    items.append(LocalizeDecimalPoint(QStringLiteral("0.") + QString(decimals - 1, QLatin1Char('0')) +
                                          QLatin1Char('1'),
                                      locale));
  }
  return items;
}

QString StreamSizeText(int records, const QLocale& locale) {
  return LocalizeDecimalPoint(QString::asprintf(qPrintable(StringTableText(ids::kStreamSize)), Megabytes(records)),
                              locale);
}

QString StreamFillText(int records, const QLocale& locale) {
  return LocalizeDecimalPoint(
      QString::asprintf(qPrintable(StringTableText(ids::kStreamFill)), records, Megabytes(records)), locale);
}

int Clamped(long long value, SettingRange range) {
  return static_cast<int>(std::clamp(value, range.minimum, range.maximum));
}

// Any identified chip type (non-zero) ends the search without changing the divisor. Otherwise
// divisor 5 moves to 6, and reaching kLastDivisor (39) ends the search back at the smallest
// divisor.
ClockSearch::Step ClockSearch::Tick(int chipType, int divisor) {
  if (finished_) return {true, std::nullopt};
  if (chipType != 0) {
    finished_ = true;
    return {true, std::nullopt};
  }
  if (divisor < kLastDivisor) return {false, divisor + 1};
  finished_ = true;
  return {true, static_cast<int>(kClockDivisorRange.minimum)};
}
