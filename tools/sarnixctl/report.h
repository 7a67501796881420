// What a command reports: a small tree of named values, printed either as indented text for people
// or as JSON for scripts. Commands build the tree once; the two renderers decide the look.
#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace sarnixctl {

// A register value: hexadecimal text ("0x%0*X") for people, a plain number in JSON.
struct Hex {
  std::uint32_t value;
  int digits;
};

// A measured value with a fixed number of decimals in both renderings.
struct Fixed {
  double value;
  int decimals;
};

// A stored floating-point setting, shown with the digits it needs ("%.15g"); JSON null when it
// is not finite.
struct Real {
  double value;
};

class Node {
 public:
  struct Member;
  using Object = std::vector<Member>;
  using Array = std::vector<Node>;
  using Value = std::variant<std::string, std::int64_t, bool, Hex, Fixed, Real, Object, Array>;

  // An empty object.
  Node() : value_(Object{}) {}
  Node(std::string text) : value_(std::move(text)) {}
  Node(std::string_view text) : value_(std::string(text)) {}
  Node(const char* text) : value_(std::string(text)) {}
  template <std::integral Number>
    requires(!std::same_as<Number, bool>)
  Node(Number number) : value_(static_cast<std::int64_t>(number)) {}
  Node(bool flag) : value_(flag) {}
  Node(Hex hex) : value_(hex) {}
  Node(Fixed fixed) : value_(fixed) {}
  Node(Real real) : value_(real) {}

  static Node EmptyArray() { return Node(Array{}); }

  // Precondition: this node is an object (Add) or an array (Append).
  Node& Add(std::string key, Node value);
  Node& Append(Node item);

  const Value& value() const { return value_; }

 private:
  explicit Node(Array array) : value_(std::move(array)) {}

  Value value_;
};

struct Node::Member {
  std::string key;
  Node value;
};

// "key: value" lines, nested objects indented; an array of objects becomes a table with the
// first item's keys as its header. Precondition: `report` is an object.
std::string RenderText(const Node& report);
// Indented JSON text; bytes outside printable ASCII are escaped as \u00XX.
std::string RenderJson(const Node& report);

}  // namespace sarnixctl
