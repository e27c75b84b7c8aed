/*
 * Draws a circuit model as one line of SVG: a pin strip over a breadboard, with wires and parts in
 * fixed rows. The model is first resolved into a Circuit, then x positions are worked out for
 * signal pins and parts, and only then is anything written. All writers append to the same string
 * through one SvgWriter, so call order is paint order: frame, wires, parts, closing tag. A model
 * that cannot be drawn is turned away before the first element is written.
 */
#include "circuit/breadboard.h"

#include <algorithm>
#include <array>
#include <span>
#include <utility>
#include <vector>

#include "circuit/board_artwork.h"
#include "circuit/circuit_picture.h"

namespace voltwise {

namespace {

using picture::Circuit;
using picture::Endpoint;
using picture::Point;
using picture::SvgWriter;
namespace palette = picture::palette;

// Fixed measures, in user units of the view box (460 by 278).
constexpr double kPinY = 64;  // the board's pin dots, on the strip's lower edge
constexpr double kSupplyRailY = 100;
constexpr double kUpperRowY = 130;
constexpr double kLowerRowY = 218;
constexpr double kGroundRailY = 242;
constexpr double kBodyY = 174;
constexpr double kMiddleX = 230;
constexpr double kOuterTerminalSpacing = 14;  // of a three-terminal part, either side of its x

struct KindLabel {
  std::string_view kind;
  std::string_view label;
};
// LEDs and resistors are drawn as symbols; every other kind is a grey box with a label.
constexpr std::array<KindLabel, 6> kBoxLabels = {{{"pushbutton", "button"},
                                                  {"photoresistor", "LDR"},
                                                  {"potentiometer", "pot"},
                                                  {"capacitor", "cap"},
                                                  {"npn", "NPN"},
                                                  {"buzzer", "buzz"}}};

// Signal pins spread evenly along the strip: one at 70, two at 70 and 390.
double pinX(int k, int count) {
  // The lower bound of 1 keeps a single pin from dividing by zero; its k is 0, so it stands at 70.
  // With four pins the step is 320 / 3, giving 70, 176.67, 283.33 and 390.
  return 70 + k * 320.0 / std::max(1, count - 1);
}

std::string boxLabel(const std::string& kind, const Json& part) {
  // A kind outside the table keeps its own name as label: "motor" with the value "3V" becomes
  // "motor 3V". Without a value no blank is added.
  std::string label = kind;
  for (const KindLabel& row : kBoxLabels)
    if (row.kind == kind) label = row.label;
  std::string value = picture::partValue(part);
  if (!value.empty()) label += ' ' + value;
  return label;
}

// A two-terminal part has its first terminal in the upper row and the other in the lower one; a
// three-terminal part has its middle terminal below and the outer two above, either side.
Point terminalPoint(double partX, std::span<const std::string_view> terminals, const Json* name) {
  // Stays -1 when the terminal is missing, is not a text or is not one of the part's terminals;
  // both cases below still give such an endpoint a place.
  int index = -1;
  if (name != nullptr && name->is_string()) {
    auto found = std::find(terminals.begin(), terminals.end(), name->get_ref<const std::string&>());
    if (found != terminals.end()) index = static_cast<int>(found - terminals.begin());
  }
  // For a part at 250 the indices 0, 1 and 2 give x 236, 250 and 264, with only the middle one in
  // the lower row. An unknown terminal has index -1 and lands at 250 - 28 = 222 in the upper row,
  // apart from the real ones.
  if (terminals.size() == 3)
    return {partX + (index - 1) * kOuterTerminalSpacing, index == 1 ? kLowerRowY : kUpperRowY};
  // Everything but the first terminal goes to the lower row, including an unknown one and any
  // terminal of a kind with an empty terminal list.
  return {partX, index == 0 ? kUpperRowY : kLowerRowY};
}

void writeFrame(SvgWriter& svg, const Circuit& circuit, const BoardProfile& board,
                const std::array<double, 7>& pinXs) {
  std::vector<picture::PinMark> pins;
  for (int pin : circuit.signalPins) {
    // The label is dereferenced unchecked: the indices come from kBoardPinNames, so this relies on
    // every board having a label for each of those names.
    pins.push_back({*pinLabel(kBoardPinNames[static_cast<size_t>(pin)], board), palette::kPinLabel,
                    pinXs[static_cast<size_t>(pin)]});
  }
  picture::openStripOverBreadboard(svg,
                                   {.width = 460,
                                    .height = 278,
                                    .strip = {.body = {34, 14, 392, 50},
                                              .cornerRadius = 9,
                                              .title = {230, 30},
                                              .pins = std::move(pins),
                                              .labelY = 48,
                                              .labelSize = 9,
                                              .dotY = kPinY},
                                    .breadboard = {.patternId = "bbm",
                                                   .holePitch = 16,
                                                   .holeRadius = 2,
                                                   .body = {34, 86, 392, 174},
                                                   .field = {46, 96, 368, 152}}},
                                   board);
  if (circuit.gndInUse) {
    picture::drawRail(svg, {56, kGroundRailY}, {404, kGroundRailY}, palette::kGroundRail);
    svg.text({{"x", "410"}, {"y", "246"}, {"fill", palette::kGroundRailMark}, {"font-size", "10"}},
             "−");
  }
  if (circuit.vccInUse) {
    picture::drawRail(svg, {56, kSupplyRailY}, {404, kSupplyRailY}, palette::kSupply);
    svg.text({{"x", "410"}, {"y", "104"}, {"fill", palette::kSupplyRailMark}, {"font-size", "10"}},
             "+");
  }
}

// The part's id, below the lower row.
void writeId(SvgWriter& svg, const Json& part, double x) {
  // The id is dereferenced without a test because readCircuit has already refused any model with a
  // part lacking a text id.
  svg.text({{"x", x},
            {"y", "232"},
            {"text-anchor", "middle"},
            {"fill", palette::kPartText},
            {"font-size", "8"}},
           *picture::textMember(part, "id"));
}

void writeLed(SvgWriter& svg, const Json& part, double x) {
  svg.open("g");
  svg.shape("circle", {{"cx", x},
                       {"cy", kBodyY},
                       {"r", "11"},
                       {"fill", ledFillColor(member(part, "color"))},
                       {"stroke", palette::kLedEdge},
                       {"stroke-width", "2"}});
  svg.text({{"x", x - 13},
            {"y", "134"},
            {"fill", palette::kLedEdge},
            {"font-size", "10"},
            {"font-weight", "bold"}},
           "+");
  writeId(svg, part, x);
  svg.close("g");
}

// Always red, red, brown: the bands do not follow the value.
void writeResistor(SvgWriter& svg, const Json& part, double x) {
  svg.open("g");
  picture::drawResistorBody(svg, x, 158, 32, 7,
                            {palette::kRedBand, palette::kRedBand, palette::kBrownBand});
  // A resistor shows its value and no id. Without a value the text element is still written, with
  // nothing in it.
  svg.text({{"x", x + 12}, {"y", "174"}, {"fill", palette::kPartText}, {"font-size", "8"}},
           picture::partValue(part));
  svg.close("g");
}

void writeBox(SvgWriter& svg, const Json& part, const std::string& kind, double x) {
  svg.open("g");
  svg.shape("rect", {{"x", x - 24},
                     {"y", "160"},
                     {"width", "48"},
                     {"height", "28"},
                     {"rx", "5"},
                     {"fill", "#cbd5e1"},
                     {"stroke", "#64748b"},
                     {"stroke-width", "1.5"}});
  svg.text({{"x", x},
            {"y", "178"},
            {"text-anchor", "middle"},
            {"fill", "#1e293b"},
            {"font-size", "9"},
            {"font-weight", "bold"}},
           boxLabel(kind, part));
  writeId(svg, part, x);
  svg.close("g");
}

}  // namespace

std::string_view breadboardNetColor(const Json& net) {
  return picture::wireColor(net, palette::kSignalWire);
}

std::optional<std::string> renderBreadboard(const CircuitModel& model, const BoardProfile& board) {
  // The Circuit points into the model instead of copying it, so the model has to stay unchanged
  // until the picture is finished.
  std::optional<Circuit> read = picture::readCircuit(model);
  if (!read) return std::nullopt;
  const Circuit& circuit = *read;
  if (circuit.parts.empty()) return emptyBoardPicture(board);

  // Every part needs a kind to be drawn: it chooses the symbol, the label and the terminals.
  std::vector<const std::string*> kinds;
  kinds.reserve(circuit.parts.size());
  // Kinds are collected for all parts up front, so a part without one refuses the model before any
  // output exists. The later loops can then dereference kinds[i] freely.
  for (const Json* part : circuit.parts) {
    kinds.push_back(picture::textMember(*part, "kind"));
    if (kinds.back() == nullptr) return std::nullopt;
  }

  const int signalCount = static_cast<int>(circuit.signalPins.size());
  // Indexed by pin index, not by order of appearance. Entries of unused pins and of the two rails
  // stay 0 and must not be read as positions.
  std::array<double, 7> pinXs{};
  for (int k = 0; k < signalCount; ++k)
    pinXs[static_cast<size_t>(circuit.signalPins[static_cast<size_t>(k)])] = pinX(k, signalCount);
  // Three parts get slots of 340 / 3 = 113.33 and stand at the slot centres 136.67, 250 and
  // 363.33.
  const double slot = 340.0 / std::max<double>(1, static_cast<double>(circuit.parts.size()));
  std::vector<double> partXs(circuit.parts.size());
  for (size_t i = 0; i < partXs.size(); ++i)
    partXs[i] = 80 + static_cast<double>(i) * slot + slot / 2;

  std::string out;
  // Only an estimate to spare reallocations; the string grows if a picture needs more.
  out.reserve(1536 + 640 * circuit.parts.size() + 160 * circuit.endpoints.size());
  SvgWriter svg(out);
  // Opens the svg element that the end of this function closes. Later elements paint over earlier
  // ones, so the frame has to come first and the parts after the wires.
  writeFrame(svg, circuit, board, pinXs);

  // Each net's trunk stands over its parts and signal pins; rails are reached straight up or down.
  std::vector<Point> points;
  // Two passes per net: the first gathers pins and terminals and averages their x into the trunk,
  // the second adds the rail points at the trunk's own x. Rails therefore never pull the trunk
  // sideways.
  for (const picture::Net& net : circuit.nets) {
    points.clear();
    double sum = 0;
    for (const Endpoint& endpoint : circuit.endpointsOf(net)) {
      // Must come before the test for a pin below, since the rail pins also have indices of 0 or
      // more but no place on the strip.
      if (endpoint.pin == picture::kGndPin || endpoint.pin == picture::kVccPin) continue;
      if (endpoint.pin >= 0) {
        points.push_back({pinXs[static_cast<size_t>(endpoint.pin)], kPinY});
      } else if (endpoint.part >= 0) {
        auto part = static_cast<size_t>(endpoint.part);
        points.push_back(terminalPoint(partXs[part], terminalsOf(*kinds[part]), endpoint.terminal));
      } else {
        // The endpoint names no known part. The empty terminal list puts it at 230 in the lower
        // row.
        points.push_back(terminalPoint(kMiddleX, {}, endpoint.terminal));
      }
      sum += points.back().x;
    }
    // A pin at 70 and a terminal at 136.67 average 103.33, so the trunk stands at 103. A net of
    // rails only has no points yet; it takes the middle, which also avoids dividing by zero.
    double trunkX =
        points.empty() ? kMiddleX : picture::roundHalfUp(sum / static_cast<double>(points.size()));
    for (const Endpoint& endpoint : circuit.endpointsOf(net)) {
      if (endpoint.pin == picture::kGndPin) points.push_back({trunkX, kGroundRailY});
      if (endpoint.pin == picture::kVccPin) points.push_back({trunkX, kSupplyRailY});
    }
    svg.netWires(points, trunkX, breadboardNetColor(*net.record));
  }

  for (size_t i = 0; i < circuit.parts.size(); ++i) {
    const Json& part = *circuit.parts[i];
    if (*kinds[i] == "led") {
      writeLed(svg, part, partXs[i]);
    } else if (*kinds[i] == "resistor") {
      writeResistor(svg, part, partXs[i]);
    } else {
      writeBox(svg, part, *kinds[i], partXs[i]);
    }
  }
  svg.close("svg");
  return out;
}

}  // namespace voltwise
