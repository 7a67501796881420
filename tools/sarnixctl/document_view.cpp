#include "tools/sarnixctl/document_view.h"

#include <array>
#include <string>
#include <string_view>

#include "tools/sarnixctl/register_view.h"

namespace sarnixctl {
namespace {

// The name of a stored code, or the code itself when a file holds one the program never writes.
template <std::size_t Size>
Node CodeName(std::int32_t code, const std::array<std::string_view, Size>& names) {
  if (code < 0 || static_cast<std::size_t>(code) >= Size) return Node("code " + std::to_string(code));
  return Node(names[static_cast<std::size_t>(code)]);
}

// Indexed by OsziChannelSettings::kTimeGraph, kXYGraph and by DatenspurSettings::kDrawLines, kDrawPoints.
constexpr std::array<std::string_view, 2> kGraphModeNames = {"time graph", "X/Y graph"};
constexpr std::array<std::string_view, 2> kGraphKeys = {"time_graph", "xy_graph"};
constexpr std::array<std::string_view, 2> kDrawModeNames = {"lines", "points"};

Node Chip(std::uint8_t eepId, const chip::ChipConfigImage& image, Node fields) {
  Node chip;
  chip.Add("eep_id", Hex{eepId, 2}).Add("registers", ImageWords(image)).Add("fields", std::move(fields));
  return chip;
}

Node Presets(const std::array<chip::CfgPreset, 3>& presets) {
  Node rows = Node::EmptyArray();
  for (std::size_t i = 0; i < presets.size(); ++i) {
    Node row;
    row.Add("preset", i + 1).Add("CFG1", Hex{presets[i].Cfg1, 8}).Add("CFG2", Hex{presets[i].Cfg2, 8});
    rows.Append(std::move(row));
  }
  return rows;
}

Node Track(std::size_t number, const DatenspurSettings& track) {
  Node row;
  row.Add("track", number)
      .Add("show", track.Show)
      .Add("draw_mode", CodeName(track.DrawMode, kDrawModeNames))
      .Add("colour", Hex{track.Colour, 6})
      .Add("value_x", track.ValueX)
      .Add("list_pos_x", track.ListPosX)
      .Add("min_x", Real{track.MinX})
      .Add("max_x", Real{track.MaxX})
      .Add("value_y", track.ValueY)
      .Add("list_pos_y", track.ListPosY)
      .Add("min_y", Real{track.MinY})
      .Add("max_y", Real{track.MaxY})
      .Add("track_pos", track.TrackPos);
  return row;
}

Node Tracks(const OsziChannelSettings::TrackTable& table) {
  Node graphs;
  for (std::size_t graph = 0; graph < table.size(); ++graph) {
    Node rows = Node::EmptyArray();
    for (std::size_t track = 0; track < table[graph].size(); ++track) rows.Append(Track(track, table[graph][track]));
    graphs.Add(std::string(kGraphKeys[graph]), std::move(rows));
  }
  return graphs;
}

// AccuReset is a request to the drawing, not a setting: the file does not keep it.
Node Oscilloscope(const OsziChannelSettings& settings) {
  Node channel;
  channel.Add("graph_mode", CodeName(settings.GraphMode, kGraphModeNames))
      .Add("time_base", settings.TimeBase)
      .Add("xy_depth", settings.XYDepth)
      .Add("accu_active", settings.AccuActive)
      .Add("xy_circles", settings.XYCircles)
      .Add("show_legend", settings.ShowLegend)
      .Add("antialias", settings.Antialias)
      .Add("tracks", Tracks(settings.Tracks));
  return channel;
}

}  // namespace

Node DocumentFormat(const DocumentLoadResult& loaded) {
  Node format;
  format.Add("version", loaded.Schema).Add("first_format", loaded.OldestFormat).Add("current", !loaded.EarlierVersion());
  return format;
}

void AddDocumentFields(Node& report, const DocumentData& document) {
  Node oscilloscope;
  oscilloscope.Add("A", Oscilloscope(document.OsziSettings[0])).Add("B", Oscilloscope(document.OsziSettings[1]));
  report.Add("taliq", Chip(document.TalqEepId, document.TalqConfig, TaliqFields(document.TalqConfig, chip::kChipKvTaliq)))
      .Add("morva", Chip(document.MorvaEepId, document.MorvaConfig, MorvaFields(document.MorvaConfig)))
      .Add("presets", Presets(document.CfgPresets))
      .Add("oscilloscope", std::move(oscilloscope));
}

}  // namespace sarnixctl
