// sarnixctl check as a user runs it: the emulated encoder's known errors found in a recording,
// judged, and reported with every figure; the exit status says the verdict.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <filesystem>

#include <string>
#include <vector>

#include "tests/sarnixctl/program_run.h"

namespace {

// A good encoder on channel A: one period a second, small errors the chip's controllers take out.
constexpr const char* kGoodEncoder =
    "[adapter]\n[channel A]\nspeed = 1\nsin_amplitude_error = 0.03\ncos_amplitude_error = -0.02\n"
    "sin_offset_mv = 8\ncos_offset_mv = -5\n";
// A sine that lags by 8 degrees, a cosine offset beyond the limit and a third harmonic of 4 %.
constexpr const char* kBadEncoder =
    "[adapter]\n[channel A]\nspeed = 1\nphase_error_deg = -8\ncos_offset_mv = 95\nharmonic_3 = 0.04\n";
constexpr const char* kStandingEncoder = "[adapter]\n[channel A]\nspeed = 0\n";

// The text of a PDF as the Debian PDF tools extract it, in reading order.
std::string PdfText(const std::filesystem::path& pdf) {
  QProcess extractor;
  extractor.start("pdftotext", {"-layout", QString::fromStdString(pdf.string()), "-"});
  if (!extractor.waitForFinished(30000) || extractor.exitCode() != 0) return "(pdftotext failed)";
  return extractor.readAllStandardOutput().toStdString();
}

class SarnixctlCheck : public testing::Test {
 protected:
  ProgramRun Check(const char* scenario, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"--simulate=" + scratch_.Write("encoder.scenario", scenario), "--json", "check"});
    return RunSarnixctl(arguments, scratch_);
  }

  static QJsonObject Json(const ProgramRun& run) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(run.out), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << run.out << run.err;
    return document.object();
  }

  // The figure of that name in the raw or corrected signals' list.
  static QJsonObject Figure(const QJsonObject& report, const char* signal, const QString& name) {
    for (const auto figure : report[signal].toObject()["figures"].toArray()) {
      if (figure.toObject()["name"].toString() == name) return figure.toObject();
    }
    ADD_FAILURE() << "no figure " << name.toStdString();
    return {};
  }

  // The recording stamps each sample with the PC's clock after reading it; on a busy machine a late
  // stamp bends the time base, which shows as shape deviation. Tests that judge a good encoder on
  // the recording therefore leave the shape out.
  std::string LooseShape(const std::string& more = {}) {
    return scratch_.Write("loose-shape.tol", "shape_deviation = 0 100 0 100\n" + more);
  }

  ScratchFolder scratch_;
};

TEST_F(SarnixctlCheck, AGoodEncoderPassesWithEveryFigureNamedAndJudged) {
  const ProgramRun run = Check(kGoodEncoder, {"--seconds", "5", "--tolerances", LooseShape()});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  const QJsonObject report = Json(run);
  EXPECT_EQ(report["verdict"].toString(), "pass");
  EXPECT_EQ(report["channel"].toString(), "A");
  EXPECT_EQ(report["chip"].toString(), "KV-Taliq");
  EXPECT_EQ(report["direction"].toString(), "forward");
  EXPECT_NEAR(report["speed"].toObject()["mean"].toDouble(), 1.0, 0.01);
  EXPECT_GE(report["raw"].toObject()["periods"].toInt(), 3);
  for (const char* signal : {"raw", "corrected"}) {
    const QJsonArray figures = report[signal].toObject()["figures"].toArray();
    EXPECT_EQ(figures.size(), 10) << signal;
    for (const auto item : figures) {
      const QJsonObject figure = item.toObject();
      for (const char* key : {"name", "unit", "value", "min", "max", "pass_low", "pass_high", "limit_low", "limit_high"}) {
        EXPECT_TRUE(figure.contains(key)) << key;
      }
      EXPECT_EQ(figure["verdict"].toString(), "pass") << figure["name"].toString().toStdString();
    }
  }
  // The sensor's errors show in the ADC values; the corrected ones are nominal.
  EXPECT_NEAR(Figure(report, "raw", "sin_amplitude")["value"].toDouble(), 515.0, 2.0);
  EXPECT_NEAR(Figure(report, "raw", "cos_offset")["value"].toDouble(), -5.0, 1.0);
  EXPECT_NEAR(Figure(report, "corrected", "cos_amplitude")["value"].toDouble(), 500.0, 3.0);
}

TEST_F(SarnixctlCheck, ABadEncoderFailsOnWhatIsWrongWithIt) {
  const std::filesystem::path pdf = scratch_.File("check.pdf");
  const ProgramRun run = Check(kBadEncoder, {"--seconds", "5", "--channel", "A", "--report", pdf.string()});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_NE(run.err.find("the signal check on channel A gives fail"), std::string::npos) << run.err;
  const QJsonObject report = Json(run);
  EXPECT_EQ(report["verdict"].toString(), "fail");
  EXPECT_EQ(Figure(report, "raw", "cos_offset")["verdict"].toString(), "fail");
  EXPECT_NEAR(Figure(report, "raw", "cos_offset")["value"].toDouble(), 95.0, 3.0);  // time stamps of a busy PC
  EXPECT_EQ(Figure(report, "raw", "phase_shift")["verdict"].toString(), "warn");
  EXPECT_NEAR(Figure(report, "raw", "phase_shift")["value"].toDouble(), 82.0, 0.5);
  EXPECT_NE(Figure(report, "raw", "shape_deviation")["verdict"].toString(), "pass") << "a third harmonic of 4 %";
  EXPECT_EQ(Figure(report, "raw", "sin_amplitude")["verdict"].toString(), "pass");

  // The report holds the device, its EEPROM words, the verdict and every figure with its value.
  EXPECT_EQ(report["report"].toString().toStdString(), pdf.string());
  const std::string text = PdfText(pdf);
  for (const std::string expected :
       {"Signal check report", "Adapter SX240001, channel A, KV-Taliq", "CFG1 0x3F771048", "Verdict: fail",
        "Raw ADC values", "Corrected values", "Phase shift (ellipse", "Shape deviation", "Amplitude per period",
        "Lissajous"}) {
    EXPECT_NE(text.find(expected), std::string::npos) << expected << " in\n" << text;
  }
  const std::string cosOffset = QString::number(Figure(report, "raw", "cos_offset")["value"].toDouble(), 'f', 2).toStdString();
  EXPECT_NE(text.find(cosOffset), std::string::npos) << cosOffset;
}

TEST_F(SarnixctlCheck, AStandingEncoderHasTooFewPeriodsAndDoesNotPass) {
  // A report that cannot be written (a folder stands there) is said as well; the folder stays.
  const std::filesystem::path folder = scratch_.File("report.pdf");
  std::filesystem::create_directory(folder);
  const ProgramRun run = Check(kStandingEncoder, {"--seconds", "1", "--report", folder.string()});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_NE(run.err.find("gives too few periods; cannot write the report"), std::string::npos) << run.err;
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  const QJsonObject report = Json(run);
  EXPECT_EQ(report["verdict"].toString(), "too few periods");
  EXPECT_EQ(report["direction"].toString(), "none");
  EXPECT_EQ(report["raw"].toObject()["periods"].toInt(), 0);
}

TEST_F(SarnixctlCheck, TolerancesComeFromTheFileAndBadArgumentsAreRefusedBeforeAnyTransfer) {
  // Tighter offsets turn the good encoder's 8 mV into a warning.
  const std::string tolerances = LooseShape("sin_offset = -5 5 -90 90\n");
  const ProgramRun tight = Check(kGoodEncoder, {"--seconds", "5", "--tolerances", tolerances});
  EXPECT_EQ(tight.exitStatus, 0) << tight.err;
  EXPECT_EQ(Json(tight)["verdict"].toString(), "warn");
  EXPECT_EQ(Figure(Json(tight), "raw", "sin_offset")["verdict"].toString(), "warn");
  EXPECT_EQ(Figure(Json(tight), "raw", "sin_offset")["pass_high"].toDouble(), 5.0);

  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  };
  const Case cases[] = {
      {{"--tolerances", scratch_.Write("bad.tol", "sin_offset = 5\n")}, "line 1: bad setting 'sin_offset = 5'"},
      {{"--tolerances", scratch_.File("none.tol").string()}, "is missing or not a regular file"},
      {{"--seconds", "4000"}, "a check records for at most 3600 s"},
      {{"--report", scratch_.File("no/such/folder/r.pdf").string()}, "is not in an existing folder"},
      {{"--samples", "10"}, "--samples belongs to record"},
  };
  for (const Case& c : cases) {
    const ProgramRun run = Check(kGoodEncoder, c.arguments);
    EXPECT_EQ(run.exitStatus, 2) << c.message;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_TRUE(run.out.empty());
  }
}

}  // namespace
