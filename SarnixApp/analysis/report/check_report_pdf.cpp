/*
 * Renders the signal check report into an in-memory PDF of two A4 pages, then writes the bytes
 * through ReplacingFile. The first page is laid out top-down by PageText, which keeps a running
 * vertical position on a shared QPainter; FigureTable adds one table per signal set. The second
 * page is split into three bands for the diagrams of the raw signals. ConfigurationWords turns the
 * chip's configuration image into the name and value pairs shown in the header.
 */
#include "SarnixApp/analysis/report/check_report_pdf.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <cmath>

#include "SarnixApp/analysis/report/check_diagrams.h"
#include "SarnixApp/platform/replacing_file.h"

namespace analysis {
namespace {

// Page coordinates are dots at this resolution. A4 is 210 mm wide; with 15 mm margins on each side
// the usable width is 180 mm / 25.4 * 150, about 1063 dots.
constexpr int kResolution = 150;  // dots per inch of the page's coordinates

// Non-finite values print as "-". This covers the NaN extremes of a figure that had no fitted
// period. Finite values print with two decimals, so 3.14159 gives "3.14".
QString Number(double value) { return std::isfinite(value) ? QString::number(value, 'f', 2) : QStringLiteral("-"); }

// Writes lines from the top of the page down.
class PageText {
 public:
  // The position starts at the top of the page and only moves down.
  PageText(QPainter& painter, const QRectF& page) : painter_(painter), page_(page), y_(page.top()) {}

  // The font is set on the shared painter and stays set, so a later Space measures with it.
  void Line(const QString& text, int pointSize = 10, bool bold = false, const QColor& colour = Qt::black) {
    QFont font = painter_.font();
    font.setPointSize(pointSize);
    font.setBold(bold);
    painter_.setFont(font);
    painter_.setPen(colour);
    const double height = PainterMetrics(painter_).height();
    painter_.drawText(QRectF(page_.left(), y_, page_.width(), height), Qt::AlignLeft | Qt::AlignVCenter, text);
    // Each line advances by 1.15 line heights, which leaves 15% leading between lines.
    y_ += height * 1.15;
  }
  // Cells at the given fractions of the page width.
  void Row(const QStringList& cells, const std::vector<double>& columns, const QColor& lastColour = Qt::black,
           bool bold = false) {
    QFont font = painter_.font();
    font.setPointSize(9);
    font.setBold(bold);
    painter_.setFont(font);
    const double height = PainterMetrics(painter_).height();
    for (int k = 0; k < cells.size(); ++k) {
      // Only the last cell takes lastColour, which is the verdict column in FigureTable. `columns`
      // needs at least as many fractions as there are cells.
      painter_.setPen(k + 1 == cells.size() ? lastColour : QColor(Qt::black));
      const double x = page_.left() + page_.width() * columns[static_cast<std::size_t>(k)];
      // Every cell box is a quarter of the page wide, whatever the spacing of the columns.
      painter_.drawText(QRectF(x, y_, page_.width() * 0.25, height), Qt::AlignLeft | Qt::AlignVCenter, cells[k]);
    }
    y_ += height * 1.1;
  }
  // Uses the font the last Line or Row set, so 0.6 lines after an 18-point title is taller than
  // after a 9-point row.
  void Space(double lines = 0.6) { y_ += PainterMetrics(painter_).height() * lines; }
  double Y() const { return y_; }

 private:
  QPainter& painter_;
  QRectF page_;
  double y_;
};

void FigureTable(PageText& text, const QString& title, const SignalResult& signal) {
  // Eight column starts, one for each of the eight header cells below.
  static const std::vector<double> kColumns = {0.0, 0.24, 0.30, 0.38, 0.46, 0.54, 0.72, 0.90};
  text.Line(title + QString(": %1 periods, %2").arg(signal.analysis.periods.size()).arg(
                        QString::fromUtf8(VerdictName(signal.verdict).data())),
            11, true);
  text.Row({"figure", "unit", "min", "mean", "max", "pass band", "limits", "verdict"}, kColumns, Qt::black, true);
  for (const FigureResult& f : signal.figures) {
    const Tolerance& t = f.tolerance;
    text.Row({QString::fromUtf8(f.figure->label.data(), static_cast<qsizetype>(f.figure->label.size())),
              QString::fromUtf8(f.figure->unit.data(), static_cast<qsizetype>(f.figure->unit.size())), Number(f.min),
              Number(f.mean), Number(f.max), Number(t.passLow) + " .. " + Number(t.passHigh),
              Number(t.limitLow) + " .. " + Number(t.limitHigh), QString::fromUtf8(VerdictName(f.verdict).data())},
             kColumns, VerdictColour(f.verdict));
  }
  text.Space();
}

void FirstPage(QPainter& painter, const QRectF& page, const CheckReportHeader& header, const CheckResult& result) {
  PageText text(painter, page);
  text.Line("Signal check report", 18, true);
  text.Space();
  // The arguments fill %1 to %3 in order: serial, channel, chip.
  text.Line(QString("Adapter %1, channel %2, %3").arg(QString::fromStdString(header.adapterSerial),
                                                      QString::fromStdString(header.channel),
                                                      QString::fromStdString(header.chip)));
  text.Line("Date: " + QString::fromStdString(header.date));
  text.Line("EEPROM configuration:");
  QString words;
  // All words go on one line, joined by four spaces. trimmed() then drops the trailing spaces of
  // the last word.
  for (const auto& [name, value] : header.eeprom) {
    words += QString("%1 %2    ").arg(QString::fromStdString(name), QString::fromStdString(value));
  }
  text.Line(words.trimmed(), 9);
  text.Space();
  // With too few periods the line takes the fail colour, whatever verdict is stored.
  text.Line("Verdict: " + QString::fromUtf8(result.VerdictText().data()), 16, true,
            result.tooFewPeriods ? VerdictColour(Verdict::Fail) : VerdictColour(result.verdict));
  // The four-argument arg fills %1 to %4. The two single arg calls then fill %5 with the raw
  // sample count and %6 with the raw duration.
  text.Line(QString("Direction %1, speed %2 to %3 periods/s (mean %4), %5 samples over %6 s")
                .arg(QString::fromUtf8(DirectionName(result.direction).data()), Number(result.minSpeed),
                     Number(result.maxSpeed), Number(result.meanSpeed))
                .arg(result.raw.analysis.samples)
                .arg(Number(result.raw.analysis.seconds)));
  text.Space();
  FigureTable(text, "Raw ADC values", result.raw);
  FigureTable(text, "Corrected values", result.corrected);
}

void DiagramPage(QPainter& painter, const QRectF& page, const CheckInput& input, const CheckResult& result,
                 const CheckTolerances& tolerances) {
  QFont font = painter.font();
  font.setPointSize(8);
  painter.setFont(font);
  // The gap is 2% of the height, and the three bands share the rest equally. Each band is (H -
  // 0.04H) / 3 = 0.32H.
  const double gap = page.height() * 0.02;
  const double third = (page.height() - 2 * gap) / 3;
  PaintSignals(painter, QRectF(page.left(), page.top(), page.width(), third), input.raw);
  // All three diagrams use the raw samples and the raw result; the corrected set does not appear
  // on this page.
  PaintPeriodFigures(painter, QRectF(page.left(), page.top() + third + gap, page.width(), third), result.raw, tolerances);
  PaintLissajous(painter, QRectF(page.left(), page.top() + 2 * (third + gap), page.width(), third), input.raw, tolerances);
}

}  // namespace

// Each configuration word is looked up in the register table by its address. The entry must exist,
// because the result of find_if is dereferenced unchecked.
std::vector<std::pair<std::string, std::string>> ConfigurationWords(const chip::ChipConfigImage& image) {
  std::vector<std::pair<std::string, std::string>> words;
  for (std::size_t word = 0; word < chip::ChipConfigImage::kWordCount; ++word) {
    const auto row = std::ranges::find_if(chip::kRegisterTable, [word](const chip::RegisterInfo& r) {
      return r.Address == chip::kConfigRegisters[word];
    });
    // toUpper also turns the prefix into "0X", which replace changes back. For example, 0x3f771048
    // becomes "0X3F771048" and then "0x3F771048".
    words.emplace_back(std::string(row->Name),
                       QStringLiteral("0x%1").arg(image.Word(word), 8, 16, QLatin1Char('0')).toUpper().replace("0X", "0x").toStdString());
  }
  return words;
}

bool WriteCheckReportPdf(const std::string& path, const CheckReportHeader& header, const CheckInput& input,
                         const CheckResult& result, const CheckTolerances& tolerances, std::string& error) {
  // The PDF is built in memory, so nothing touches the target path unless rendering gets as far as
  // the write.
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  {
    QPdfWriter writer(&buffer);
    writer.setResolution(kResolution);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 15),
                                     QPageLayout::Millimeter));
    writer.setTitle("Signal check report");
    writer.setCreator("Sarnix Monitor");
    QPainter painter(&writer);
    // Returning here leaves any existing file at `path` untouched.
    if (!painter.isActive()) {
      error = "the PDF writer could not start";
      return false;
    }
    // The writer's width and height are the area inside the margins, with its origin at (0, 0).
    const QRectF page(QPointF(0, 0), QSizeF(writer.width(), writer.height()));
    FirstPage(painter, page, header, result);
    writer.newPage();
    DiagramPage(painter, page, input, result, tolerances);
  }
  ReplacingFile file;
  if (file.Create(path) && file.Write(std::string_view(buffer.data().constData(), static_cast<std::size_t>(buffer.size()))) &&
      file.Commit()) {
    return true;
  }
  // Create, Write and Commit share one failure message, with the detail taken from file.Reason().
  error = "cannot write the report " + path + ": " + file.Reason();
  return false;
}

}  // namespace analysis
