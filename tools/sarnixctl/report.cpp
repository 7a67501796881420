/*
 * Renders a Node tree either as indented JSON or as text for people. Both renderers walk the tree
 * recursively, calling std::visit on each node's variant with an Overloaded set of one lambda per
 * alternative. JSON indents each level by two spaces and prints Hex values as plain decimal
 * numbers. Text prints "key: value" lines, nests objects by indentation, joins arrays of scalars
 * with commas and lays out arrays of objects as aligned tables. Node::Add and Node::Append build
 * the tree and require the node to already be an object or an array respectively.
 */
#include "tools/sarnixctl/report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "SarnixApp/live/live_json.h"

namespace sarnixctl {
namespace {

// Merges several lambdas into one visitor, whose overloaded operator() selects the handler for the
// variant's current alternative.
template <typename... Handlers>
struct Overloaded : Handlers... {
  using Handlers::operator()...;
};

// Output goes into a fixed 64-byte buffer; snprintf cuts off anything longer at 63 characters plus
// the terminator.
std::string Format(const char* format, auto... values) {
  char text[64];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

// ---------------------------------------------------------------------------------------------
// JSON

void AppendJson(const Node& node, int indent, std::string& out) {
  // inner indents this container's elements and outer its closing bracket. A container at indent 4
  // puts its elements at 6 spaces and its closing bracket at 4.
  const std::string inner(indent + 2, ' ');
  const std::string outer(indent, ' ');
  // Non-finite reals become null because JSON has no NaN or infinity. Hex values lose their hex
  // form here and are written as decimal numbers.
  std::visit(Overloaded{
                 [&](const std::string& text) { out += JsonString(text); },
                 [&](std::int64_t number) { out += std::to_string(number); },
                 [&](bool flag) { out += flag ? "true" : "false"; },
                 [&](Hex hex) { out += std::to_string(hex.value); },
                 [&](Fixed fixed) { out += Format("%.*f", fixed.decimals, fixed.value); },
                 [&](Real real) { out += std::isfinite(real.value) ? Format("%.15g", real.value) : "null"; },
                 [&](const Node::Object& object) {
                   // An empty container prints as {} on the same line instead of as an opened and
                   // closed block.
                   if (object.empty()) {
                     out += "{}";
                     return;
                   }
                   out += "{\n";
                   for (std::size_t i = 0; i < object.size(); ++i) {
                     out += inner + JsonString(object[i].key) + ": ";
                     AppendJson(object[i].value, indent + 2, out);
                     // A comma follows every member except the last.
                     out += i + 1 < object.size() ? ",\n" : "\n";
                   }
                   out += outer + "}";
                 },
                 [&](const Node::Array& array) {
                   if (array.empty()) {
                     out += "[]";
                     return;
                   }
                   out += "[\n";
                   for (std::size_t i = 0; i < array.size(); ++i) {
                     out += inner;
                     AppendJson(array[i], indent + 2, out);
                     out += i + 1 < array.size() ? ",\n" : "\n";
                   }
                   out += outer + "]";
                 },
             },
             node.value());
}

// ---------------------------------------------------------------------------------------------
// Text

std::string ScalarText(const Node& node) {
  // bool prints as yes/no, and Hex is zero-padded to its digit count, so Hex{0x1A, 4} becomes
  // 0x001A.
  return std::visit(Overloaded{
                        [](const std::string& text) { return text; },
                        [](std::int64_t number) { return std::to_string(number); },
                        [](bool flag) { return std::string(flag ? "yes" : "no"); },
                        [](Hex hex) { return Format("0x%0*X", hex.digits, hex.value); },
                        [](Fixed fixed) { return Format("%.*f", fixed.decimals, fixed.value); },
                        [](Real real) { return Format("%.15g", real.value); },
                        // Not expected inside a table cell or a list; shown in full rather than lost.
                        [&node](const auto&) { return RenderJson(node); },
                    },
                    node.value());
}

// Declared ahead because AppendTextMember and AppendTextMembers call each other for nested
// objects.
void AppendTextMembers(const Node::Object& object, int indent, std::string& out);

// Rows of objects as columns under the first row's keys, each column as wide as its widest cell.
void AppendTable(const Node::Array& rows, int indent, std::string& out) {
  // Requires a non-empty array whose rows are all objects; std::get throws bad_variant_access on a
  // row that is not one. Row 0 of cells holds the header keys.
  const auto& header = std::get<Node::Object>(rows.front().value());
  std::vector<std::vector<std::string>> cells(1);
  for (const auto& column : header) cells[0].push_back(column.key);
  for (const Node& row : rows) {
    auto& line = cells.emplace_back();
    for (const auto& column : std::get<Node::Object>(row.value())) line.push_back(ScalarText(column.value));
  }
  // widths has one entry per header column, and each entry is the widest cell in that column,
  // header included.
  std::vector<std::size_t> widths(header.size(), 0);
  for (const auto& line : cells) {
    for (std::size_t c = 0; c < line.size() && c < widths.size(); ++c) widths[c] = std::max(widths[c], line[c].size());
  }
  for (const auto& line : cells) {
    std::string text(indent, ' ');
    for (std::size_t c = 0; c < line.size(); ++c) {
      text += line[c];
      // Each cell except the last is padded to its column's width plus two spaces, so a
      // 3-character cell in a 7-wide column is followed by 6 spaces. The last cell gets no
      // padding, so lines carry no trailing blanks.
      if (c + 1 < line.size()) text += std::string(widths[c] - line[c].size() + 2, ' ');
    }
    out += text + "\n";
  }
}

void AppendTextMember(const Node::Member& member, int indent, std::string& out) {
  const std::string prefix = std::string(indent, ' ') + member.key + ":";
  // An object member prints its key alone, then its own members two spaces deeper.
  if (const auto* object = std::get_if<Node::Object>(&member.value.value())) {
    out += prefix + "\n";
    AppendTextMembers(*object, indent + 2, out);
    return;
  }
  if (const auto* array = std::get_if<Node::Array>(&member.value.value())) {
    // An array whose first item is an object is treated as a table. Any other array prints inline
    // as a comma-separated list, or as "(none)" when it is empty.
    if (!array->empty() && std::holds_alternative<Node::Object>(array->front().value())) {
      out += prefix + "\n";
      AppendTable(*array, indent + 2, out);
      return;
    }
    std::string items;
    for (const Node& item : *array) items += (items.empty() ? "" : ", ") + ScalarText(item);
    out += prefix + " " + (items.empty() ? "(none)" : items) + "\n";
    return;
  }
  out += prefix + " " + ScalarText(member.value) + "\n";
}

void AppendTextMembers(const Node::Object& object, int indent, std::string& out) {
  for (const auto& member : object) AppendTextMember(member, indent, out);
}

}  // namespace

// std::get throws bad_variant_access when this node is not an object. Returning *this lets calls
// chain.
Node& Node::Add(std::string key, Node value) {
  std::get<Object>(value_).push_back({std::move(key), std::move(value)});
  return *this;
}

Node& Node::Append(Node item) {
  std::get<Array>(value_).push_back(std::move(item));
  return *this;
}

std::string RenderText(const Node& report) {
  std::string out;
  // The root must be an object; its members print at indent 0 with no enclosing braces.
  AppendTextMembers(std::get<Node::Object>(report.value()), 0, out);
  return out;
}

std::string RenderJson(const Node& report) {
  std::string out;
  AppendJson(report, 0, out);
  // AppendJson ends without a newline, so one is added to close the output.
  return out + "\n";
}

}  // namespace sarnixctl
