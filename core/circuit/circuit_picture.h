// What the schematic and the breadboard picture share: the model read once into an index (parts by
// id, every endpoint resolved, the board pins in use) and a writer of SVG elements. Used by the two
// renderers and the lesson illustrations (which share the writer); it knows nothing of layout or
// colour (what the pictures draw alike is in board_artwork.h).
#pragma once

#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "circuit/js_text.h"

namespace voltwise::picture {

// An endpoint as the pictures see it: a board pin (index into kBoardPinNames) or a part terminal.
struct Endpoint {
  int pin = -1;                    // -1 for a part endpoint
  int part = -1;                   // index of the first part with the named id; -1 when none has it
  const Json* terminal = nullptr;  // the part endpoint's terminal, when it has one
};

struct Net {
  const Json* record = nullptr;
  size_t first = 0;  // its endpoints are Circuit::endpoints[first, first + count)
  size_t count = 0;
};

struct Circuit {
  std::vector<const Json*> parts;  // records, each with a text id
  std::vector<Endpoint> endpoints;
  std::vector<Net> nets;
  std::vector<int> signalPins;  // pins other than GND and VCC, in order of first appearance
  bool gndInUse = false;
  bool vccInUse = false;

  std::span<const Endpoint> endpointsOf(const Net& net) const {
    return std::span(endpoints).subspan(net.first, net.count);
  }
};

inline constexpr int kVccPin = 5;  // indices into kBoardPinNames
inline constexpr int kGndPin = 6;

// Reads a model for drawing. Parts and nets that are absent count as none; a model without parts
// is read no further (it is drawn as the bare board whatever its nets). Nothing for a model that
// cannot be drawn: not a record, parts or nets not a list, an entry that is not a record, a part
// without a text id, a net whose endpoints are not a list, or a pin outside the seven names.
std::optional<Circuit> readCircuit(const Json& model);

// The printed value of a part: a text as it is, a number as JavaScript writes it; else empty.
std::string partValue(const Json& part);

// The text of `record`'s member `key`, or nullptr when it is missing or not a text.
const std::string* textMember(const Json& record, const char* key);

// Halves upward, as the page's Math.round does.
double roundHalfUp(double value);

struct Point {
  double x = 0;
  double y = 0;
};

// An attribute value: a text written as it stands, or a number written as JavaScript writes it.
struct Attribute {
  Attribute(std::string_view attributeName, std::string_view textValue)
      : name(attributeName), text(textValue) {}
  Attribute(std::string_view attributeName, double numberValue)
      : name(attributeName), number(numberValue), isNumber(true) {}
  Attribute(std::string_view attributeName, int numberValue)
      : Attribute(attributeName, static_cast<double>(numberValue)) {}
  std::string_view name;
  std::string_view text;
  double number = 0;
  bool isNumber = false;
};

// Appends SVG elements to one text: attributes in the order given, values in double quotes.
class SvgWriter {
 public:
  explicit SvgWriter(std::string& out) : out_(out) {}

  void open(std::string_view tag, std::initializer_list<Attribute> attributes = {});
  void close(std::string_view tag);
  void shape(std::string_view tag, std::initializer_list<Attribute> attributes);     // self-closing
  void text(std::initializer_list<Attribute> attributes, std::string_view content);  // escaped

  // A net: one vertical trunk at `trunkX` over the points, then a stub from every point to it.
  void netWires(std::span<const Point> points, double trunkX, std::string_view color);

 private:
  void attributes(std::initializer_list<Attribute> attributes);

  std::string& out_;
};

// Number text exactly as jsNumber writes it, with a fast path for the whole numbers most
// coordinates are.
void appendNumber(std::string& out, double value);

// escapeSvgText, appended.
void appendEscaped(std::string& out, std::string_view text);

}  // namespace voltwise::picture

namespace voltwise {

// "&", "<" and ">" as entities, for text from the model or the board inside a text element.
std::string escapeSvgText(std::string_view text);

}  // namespace voltwise
