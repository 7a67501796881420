// The signal check's report as a PDF: the device, its EEPROM configuration, the date, the verdict,
// the figures of the raw and the corrected signals, and the three diagrams. Written with Qt's own
// PDF writer; needs a QGuiApplication (fonts), no widgets.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "SarnixApp/analysis/check_tolerances.h"
#include "SarnixApp/device/chip_registers.h"
#include "SarnixApp/analysis/signal_check.h"

namespace analysis {

struct CheckReportHeader {
  std::string adapterSerial;
  std::string chip;
  std::string channel;  // "A" or "B"
  std::string date;     // when the check ran
  std::vector<std::pair<std::string, std::string>> eeprom;  // configuration words: name, value
};

// The five configuration words by register name, as "0x3F771048".
std::vector<std::pair<std::string, std::string>> ConfigurationWords(const chip::ChipConfigImage& image);

// The file takes its place only when complete; on failure `error` says why and an existing file
// stays as it was.
bool WriteCheckReportPdf(const std::string& path, const CheckReportHeader& header, const CheckInput& input,
                         const CheckResult& result, const CheckTolerances& tolerances, std::string& error);

}  // namespace analysis
