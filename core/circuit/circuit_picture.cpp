/*
 * Resolves a circuit model into an index that can be drawn and supplies the writer that turns
 * shapes into SVG text. readCircuit checks and links in one pass: parts first, then each net's
 * endpoints against the part ids and the pin names. Its result borrows pointers from the model, so
 * the model must outlive it. On the writing side, shapes and wires append to a string owned by the
 * caller, with all numbers going through appendNumber and element text through appendEscaped.
 */
#include "circuit/circuit_picture.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <unordered_map>

#include "circuit/boards.h"

namespace voltwise::picture {

namespace {

// Gives -1 for a value that is not a text as well as for an unknown name; the comparison is
// case-sensitive, so "gnd" is not "GND".
int pinIndex(const Json& pin) {
  if (!pin.is_string()) return -1;
  const auto& name = pin.get_ref<const std::string&>();
  auto it = std::find(kBoardPinNames.begin(), kBoardPinNames.end(), name);
  return it == kBoardPinNames.end() ? -1 : static_cast<int>(it - kBoardPinNames.begin());
}

}  // namespace

const std::string* textMember(const Json& record, const char* key) {
  const Json* value = member(record, key);
  return value != nullptr && value->is_string() ? &value->get_ref<const std::string&>() : nullptr;
}

std::optional<Circuit> readCircuit(const Json& model) {
  if (!model.is_object()) return std::nullopt;
  Circuit circuit;

  if (const Json* parts = member(model, "parts")) {
    if (!parts->is_array()) return std::nullopt;
    circuit.parts.reserve(parts->size());
    for (const Json& part : *parts) {
      if (textMember(part, "id") == nullptr) return std::nullopt;
      circuit.parts.push_back(&part);
    }
  }
  if (circuit.parts.empty()) return circuit;

  // Endpoints find their part by id; the first part with an id is the one every lookup finds.
  std::unordered_map<std::string_view, int> partById;
  partById.reserve(circuit.parts.size());
  // emplace leaves an existing key alone, which is what makes the first of two equal ids win. The
  // keys are views of the id texts inside the model, not copies.
  for (size_t i = 0; i < circuit.parts.size(); ++i)
    partById.emplace(*textMember(*circuit.parts[i], "id"), static_cast<int>(i));

  const Json* nets = member(model, "nets");
  if (nets == nullptr) return circuit;
  if (!nets->is_array()) return std::nullopt;
  circuit.nets.reserve(nets->size());
  std::array<bool, kBoardPinNames.size()> pinSeen{};
  for (const Json& net : *nets) {
    const Json* endpoints = member(net, "endpoints");
    if (endpoints == nullptr || !endpoints->is_array()) return std::nullopt;
    // The start is taken before any of the net's endpoints are appended. Every endpoint must then
    // add exactly one entry, or the ranges of this net and the later ones would be off.
    circuit.nets.push_back({&net, circuit.endpoints.size(), endpoints->size()});
    for (const Json& endpoint : *endpoints) {
      if (!endpoint.is_object()) return std::nullopt;
      Endpoint resolved;
      // A "pin" member decides the endpoint's type even when "part" is there too, and a null or
      // unknown pin refuses the whole model.
      if (const Json* pin = member(endpoint, "pin")) {
        resolved.pin = pinIndex(*pin);
        if (resolved.pin < 0) return std::nullopt;
        // Only the first sighting counts, so a pin used by several nets appears once in
        // signalPins.
        if (!pinSeen[static_cast<size_t>(resolved.pin)]) {
          pinSeen[static_cast<size_t>(resolved.pin)] = true;
          if (resolved.pin == kGndPin) {
            circuit.gndInUse = true;
          } else if (resolved.pin == kVccPin) {
            circuit.vccInUse = true;
          } else {
            circuit.signalPins.push_back(resolved.pin);
          }
        }
      } else {
        // An unknown or missing part name is no error: the index stays -1 and the renderer chooses
        // a place.
        if (const std::string* id = textMember(endpoint, "part")) {
          auto found = partById.find(*id);
          if (found != partById.end()) resolved.part = found->second;
        }
        resolved.terminal = member(endpoint, "terminal");
      }
      circuit.endpoints.push_back(resolved);
    }
  }
  return circuit;
}

std::string partValue(const Json& part) {
  const Json* value = member(part, "value");
  if (value == nullptr) return {};
  if (value->is_string()) return value->get_ref<const std::string&>();
  if (value->is_number()) return jsText(value);
  return {};
}

double roundHalfUp(double value) {
  // Comparing the fraction avoids adding 0.5 first, which would carry 0.49999999999999994 up to 1.
  // For -2.5 the floor is -3 and the fraction 0.5, so the result is -2, where std::round would
  // give -3.
  double whole = std::floor(value);
  return value - whole >= 0.5 ? whole + 1 : whole;
}

void appendNumber(std::string& out, double value) {
  constexpr double kExactIntegers = 9007199254740992.0;  // 2^53
  char buffer[64];
  // The size test comes first and keeps the cast within the range of long long; NaN and infinity
  // fail it and go to jsNumber. Negative zero passes and prints as "0", because the cast drops the
  // sign.
  if (std::fabs(value) < kExactIntegers && value == std::trunc(value)) {
    auto end = std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(value)).ptr;
    out.append(buffer, end);
    return;
  }
  out += jsNumber(value);
}

void appendEscaped(std::string& out, std::string_view text) {
  // One pass over the input, so the "&" of an entity just written is not escaped again. Quotes
  // pass unchanged, which suits element text.
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out += c;
    }
  }
}

void SvgWriter::attributes(std::initializer_list<Attribute> attributes) {
  for (const Attribute& attribute : attributes) {
    out_ += ' ';
    out_ += attribute.name;
    out_ += "=\"";
    if (attribute.isNumber) {
      appendNumber(out_, attribute.number);
    } else {
      out_ += attribute.text;
    }
    out_ += '"';
  }
}

void SvgWriter::open(std::string_view tag, std::initializer_list<Attribute> attributes) {
  out_ += '<';
  out_ += tag;
  // The parameter hides the method of the same name, hence the explicit this.
  this->attributes(attributes);
  out_ += '>';
}

void SvgWriter::close(std::string_view tag) {
  out_ += "</";
  out_ += tag;
  out_ += '>';
}

void SvgWriter::shape(std::string_view tag, std::initializer_list<Attribute> attributes) {
  out_ += '<';
  out_ += tag;
  this->attributes(attributes);
  out_ += "/>";
}

void SvgWriter::text(std::initializer_list<Attribute> attributes, std::string_view content) {
  open("text", attributes);
  appendEscaped(out_, content);
  close("text");
}

void SvgWriter::netWires(std::span<const Point> points, double trunkX, std::string_view color) {
  if (points.empty()) return;
  // Finds the trunk's upper and lower ends. The return above is needed, since an empty range would
  // leave both iterators at the end, with nothing to read.
  auto [low, high] =
      std::minmax_element(points.begin(), points.end(), [](Point a, Point b) { return a.y < b.y; });
  shape("line", {{"x1", trunkX},
                 {"y1", low->y},
                 {"x2", trunkX},
                 {"y2", high->y},
                 {"stroke", color},
                 {"stroke-width", "2.5"}});
  // A point already on the trunk still gets its stub, of no length, such as "M137,242 H137".
  for (const Point& point : points) {
    out_ += "<path d=\"M";
    appendNumber(out_, point.x);
    out_ += ',';
    appendNumber(out_, point.y);
    out_ += " H";
    appendNumber(out_, trunkX);
    out_ += "\" fill=\"none\" stroke=\"";
    out_ += color;
    out_ += "\" stroke-width=\"2.5\"/>";
  }
}

}  // namespace voltwise::picture

namespace voltwise {

std::string escapeSvgText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  picture::appendEscaped(out, text);
  return out;
}

}  // namespace voltwise
