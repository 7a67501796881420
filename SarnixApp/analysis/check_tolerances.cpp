/*
 * Parses, formats, loads and saves the tolerance set of a signal check. Defaults builds each
 * figure's tolerance from the sensor display levels. ParseTolerances starts from those defaults
 * and overrides only the keys a text names, so a parsed set holds an entry for every figure in
 * kCheckFigures, which FormatTolerances needs because For looks each key up without checking.
 * LoadTolerancesFile reads the whole file and then parses it; SaveTolerancesFile writes the
 * formatted text through a replacing file.
 */
#include "SarnixApp/analysis/check_tolerances.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "SarnixApp/displays/sensor_levels.h"
#include "SarnixApp/platform/replacing_file.h"

namespace analysis {
namespace {

// Strips spaces, tabs and carriage returns, so files with CRLF line ends parse too; an all-blank
// text gives an empty view.
std::string_view Trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

bool ParseNumber(std::string_view text, double& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be one finite number: "1.5x", an empty word, "inf" and "nan" all fail, and
  // so does "+1", since from_chars takes no plus sign.
  return !text.empty() && error == std::errc{} && end == text.data() + text.size() && std::isfinite(value);
}

// Four numbers, in order: the pass band inside the limits.
bool ParseTolerance(std::string_view text, Tolerance& tolerance) {
  double values[4];
  std::istringstream words{std::string(text)};
  std::string word;
  int count = 0;
  while (words >> word) {
    // Testing count == 4 before the write stops a fifth word from writing past the array; fewer
    // than four words are caught below.
    if (count == 4 || !ParseNumber(word, values[count])) return false;
    ++count;
  }
  if (count != 4) return false;
  const auto [passLow, passHigh, limitLow, limitHigh] = values;
  // "-25 25 -90 90" passes, but "-25 25 -20 90" fails because its limit low of -20 lies above its
  // pass low of -25.
  if (!(limitLow <= passLow && passLow <= passHigh && passHigh <= limitHigh)) return false;
  tolerance = {passLow, passHigh, limitLow, limitHigh};
  return true;
}

std::string Number(double value) {
  char text[32];
  // Without a format, to_chars writes the shortest text that reads back as the same double, so a
  // saved file loads to equal values.
  return {text, std::to_chars(std::begin(text), std::end(text), value).ptr};
}

}  // namespace

// Amplitudes: the gain the chip needs to bring a signal to nominal stays within the display's green
// and yellow range (a small signal needs a high gain). Offsets and the vector length as the display
// bars show them; the vector relative to the nominal amplitude.
CheckTolerances CheckTolerances::Defaults() {
  using namespace sensor_level;
  CheckTolerances t;
  const double nominal = t.nominalMv;
  // A higher gain means a smaller signal, so each band's low end divides by the larger gain: pass
  // runs from nominal/farHigh to nominal/good, limits from nominal/farHigh to nominal/low, and
  // both start at the same value.
  const Tolerance amplitude{nominal / kGain.farHigh, nominal / kGain.good, nominal / kGain.farHigh,
                            nominal / kGain.low};
  const Tolerance offset{kOffset.good, kOffset.high, kOffset.low, kOffset.farHigh};
  // Beyond the limits of the ratio the two gain controllers cannot make the signals equal.
  const Tolerance ratio{0.8, 1.25, kGain.good / kGain.farHigh, kGain.farHigh / kGain.good};
  const Tolerance phase{85.0, 95.0, 80.0, 100.0};
  auto percent = [nominal](double mv) { return 100.0 * mv / nominal; };
  const Tolerance vector{percent(kVector.good), percent(kVector.high), percent(kVector.low),
                         percent(kVector.farHigh)};
  t.figures = {
      {"sin_amplitude", amplitude},
      {"cos_amplitude", amplitude},
      {"amplitude_ratio", ratio},
      {"sin_offset", offset},
      {"cos_offset", offset},
      {"phase_shift", phase},
      {"phase_shift_ellipse", phase},
      {"signal_quality_min", vector},
      {"signal_quality_max", vector},
      {"shape_deviation", {0.0, 1.0, 0.0, 3.0}},
  };
  return t;
}

bool ParseTolerances(std::string_view text, CheckTolerances& tolerances, std::string& error) {
  CheckTolerances parsed = CheckTolerances::Defaults();
  int lineNumber = 0;
  while (!text.empty()) {
    // Blank and comment lines are counted too, so the number in an error matches the file's line.
    ++lineNumber;
    const auto newline = text.find('\n');
    std::string_view line = text.substr(0, newline);
    text = newline == std::string_view::npos ? std::string_view{} : text.substr(newline + 1);
    line = Trim(line.substr(0, line.find('#')));
    if (line.empty()) continue;
    const auto equals = line.find('=');
    const std::string_view key = Trim(line.substr(0, equals));
    // A line without '=' gets an empty value, which every key rejects; an unknown key leaves good
    // false and fails the same way.
    const std::string_view value = equals == std::string_view::npos ? "" : Trim(line.substr(equals + 1));
    double number = 0.0;
    bool good = false;
    if (key == "nominal_mv") {
      good = ParseNumber(value, number) && number > 0.0;
      if (good) parsed.nominalMv = number;
    } else if (key == "min_periods") {
      // Only whole numbers from 1 to 1e6 are taken, so "3.5" fails and the cast cannot overflow an
      // int.
      good = ParseNumber(value, number) && number >= 1.0 && number <= 1e6 && number == std::floor(number);
      if (good) parsed.minPeriods = static_cast<int>(number);
    } else if (auto figure = parsed.figures.find(key); figure != parsed.figures.end()) {
      good = ParseTolerance(value, figure->second);
    }
    if (!good) {
      error = "line " + std::to_string(lineNumber) + ": bad setting '" + std::string(line) + "'";
      return false;
    }
  }
  // The result is copied out only on success, so a failure leaves `tolerances` unchanged; a key
  // given twice keeps its last value.
  tolerances = std::move(parsed);
  return true;
}

std::string FormatTolerances(const CheckTolerances& tolerances) {
  std::string text = "# Signal check tolerances: pass low, pass high, limit low, limit high\n";
  text += "nominal_mv = " + Number(tolerances.nominalMv) + "\n";
  text += "min_periods = " + std::to_string(tolerances.minPeriods) + "\n";
  for (const FigureDefinition& figure : kCheckFigures) {
    const Tolerance& t = tolerances.For(figure.key);
    text += std::string(figure.key) + " = " + Number(t.passLow) + " " + Number(t.passHigh) + " " +
            Number(t.limitLow) + " " + Number(t.limitHigh) + "\n";
  }
  return text;
}

bool LoadTolerancesFile(const std::string& path, CheckTolerances& tolerances, std::string& error) {
  std::error_code ignored;
  if (!std::filesystem::is_regular_file(path, ignored)) {
    error = "the tolerance file " + path + " is missing or not a regular file";
    return false;
  }
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  // An empty file passes this check and parses to the defaults.
  if (!file) {
    error = "cannot read the tolerance file " + path;
    return false;
  }
  if (ParseTolerances(text.str(), tolerances, error)) return true;
  error = path + ": " + error;
  return false;
}

bool SaveTolerancesFile(const std::string& path, const CheckTolerances& tolerances, std::string& error) {
  ReplacingFile file;
  if (file.Create(path) && file.Write(FormatTolerances(tolerances)) && file.Commit()) return true;
  error = "cannot write the tolerance file " + path + ": " + file.Reason();
  return false;
}

}  // namespace analysis
