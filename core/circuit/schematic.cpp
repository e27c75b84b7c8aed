/*
 * Turns a circuit model into one SVG string, layout first and drawing second. After readCircuit
 * has turned pins and parts into indexes, placeParts spreads depth and row outward from the signal
 * pins, and partCentres makes points of them. Pin rows must be known before that, because parts
 * inherit them. The drawing then goes into one buffer as rails, wires, pin boxes and parts; SVG
 * paints in document order, so the boxes cover the wires that end at their centres.
 */
#include "circuit/schematic.h"

#include <algorithm>
#include <array>
#include <unordered_map>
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

// Layout measures, in user units of the view box.
constexpr int kPinX = 60;  // pin dots, left end of the supply rail, board pin endpoints
// Signal pin k stands at y = 56 + 64 × k: 56, 120, 184 and so on.
constexpr int kFirstRow = 56;
constexpr int kRowPitch = 64;
// Depth 1 centres a part at x 204, depth 2 at 308, depth 3 at 412; boxes 78 wide leave gaps of 26
// for the wires.
constexpr int kColumnX = 100;  // x of the part column of depth d: kColumnX + kColumnStep × d
constexpr int kColumnStep = 104;
constexpr int kStackShift = 42;  // box height 34 plus 8
constexpr int kGroundX = 436;
constexpr int kSupplyY = 30;
constexpr int kMinHeight = 190;
constexpr int kMissingPartX = 230;

struct KindLabel {
  std::string_view kind;
  std::string_view label;
};
// An empty label leaves the text to the value: a resistor of 220Ω reads "220Ω", and one without a
// value falls back to "resistor".
constexpr std::array<KindLabel, 8> kPartLabels = {{{"led", "LED"},
                                                   {"resistor", ""},
                                                   {"pushbutton", "button"},
                                                   {"photoresistor", "LDR"},
                                                   {"potentiometer", "pot"},
                                                   {"capacitor", "cap"},
                                                   {"npn", "NPN"},
                                                   {"buzzer", "buzzer"}}};

// The kind's label, then the value; the kind itself when both are empty. Nothing for a part that
// has neither a kind nor a value to show.
std::optional<std::string> partLabel(const Json& part) {
  const std::string* kind = picture::textMember(part, "kind");
  std::string label;
  if (kind != nullptr) {
    for (const KindLabel& row : kPartLabels)
      if (row.kind == *kind) label = row.label;
  }
  std::string value = picture::partValue(part);
  if (!value.empty()) {
    if (!label.empty()) label += ' ';
    label += value;
  }
  // Also reached by a kind outside the table without a value, such as "motor", which then shows
  // its own name.
  if (label.empty()) {
    if (kind == nullptr) return std::nullopt;
    label = *kind;
  }
  return label;
}

// The rails are excluded because a walk that started from them would put every part tied to ground
// or supply at depth 1.
bool isSignalPin(const Endpoint& endpoint) {
  return endpoint.pin >= 0 && endpoint.pin != picture::kGndPin && endpoint.pin != picture::kVccPin;
}

// Both lists are indexed like circuit.parts, and row holds the y coordinate of the row, not its
// number.
struct Placement {
  std::vector<int> depth;  // 0 while a part has none yet
  std::vector<int> row;
};

// Depth and row of every part, breadth first from the signal pins. Walking a net gives every part
// on it that has no depth yet the same depth and row, so a net walked once has nothing left to
// give: each net is walked at most once and the work stays linear in the size of the circuit.
Placement placeParts(const Circuit& circuit, const std::array<int, 7>& pinRow) {
  const size_t partCount = circuit.parts.size();
  const size_t netCount = circuit.nets.size();

  // The nets of each part, in net order, packed into one list.
  std::vector<size_t> netsStart(partCount + 1, 0);
  // netCount is no net's index, so it stands for "no net seen yet".
  std::vector<size_t> lastNet(partCount, netCount);
  auto forEachPartOnce = [&](auto visit) {
    // The refill matters for the second pass: a part on a single net would still remember that
    // net, be skipped, and leave its slot in netsOfPart at 0.
    std::fill(lastNet.begin(), lastNet.end(), netCount);
    for (size_t n = 0; n < netCount; ++n) {
      for (const Endpoint& endpoint : circuit.endpointsOf(circuit.nets[n])) {
        if (endpoint.part < 0) continue;
        auto part = static_cast<size_t>(endpoint.part);
        // A part may sit on one net with several terminals. Nets are visited one after another, so
        // comparing with the last one is enough to count the pair once.
        if (lastNet[part] == n) continue;
        lastNet[part] = n;
        visit(part, n);
      }
    }
  };
  // Counts go one slot to the right so that the running sum turns them into start offsets: counts
  // 2, 1, 3 become 0, 2, 3, 6, and part p owns the range from netsStart[p] to netsStart[p + 1].
  forEachPartOnce([&](size_t part, size_t) { ++netsStart[part + 1]; });
  for (size_t p = 0; p < partCount; ++p) netsStart[p + 1] += netsStart[p];
  std::vector<size_t> netsOfPart(netsStart[partCount]);
  // A separate write position per part keeps netsStart intact for the walk below.
  std::vector<size_t> fill(netsStart.begin(), netsStart.end() - 1);
  forEachPartOnce([&](size_t part, size_t n) { netsOfPart[fill[part]++] = n; });

  Placement placement{std::vector<int>(partCount, 0), std::vector<int>(partCount, 0)};
  std::vector<size_t> queue;
  queue.reserve(partCount);
  std::vector<bool> walked(netCount, false);
  auto walk = [&](size_t n, int depth, int row) {
    walked[n] = true;
    for (const Endpoint& endpoint : circuit.endpointsOf(circuit.nets[n])) {
      if (endpoint.part < 0) continue;
      auto part = static_cast<size_t>(endpoint.part);
      // The first depth given stays, which also keeps a part from entering the queue twice.
      if (placement.depth[part] != 0) continue;
      placement.depth[part] = depth;
      placement.row[part] = row;
      queue.push_back(part);
    }
  };

  // Every net with a signal pin is walked before the queue is read, so all direct neighbours get
  // depth 1 before anything gets depth 2. Where a net holds several signal pins, the first in
  // endpoint order gives the row.
  for (size_t n = 0; n < netCount; ++n) {
    auto endpoints = circuit.endpointsOf(circuit.nets[n]);
    auto pin = std::find_if(endpoints.begin(), endpoints.end(), isSignalPin);
    if (pin != endpoints.end()) walk(n, 1, pinRow[static_cast<size_t>(pin->pin)]);
  }
  // The queue grows while it is read, hence the index loop. Parts come out in order of depth, so
  // each part's depth is its shortest distance from a signal pin.
  for (size_t head = 0; head < queue.size(); ++head) {
    size_t part = queue[head];
    for (size_t k = netsStart[part]; k < netsStart[part + 1]; ++k) {
      if (!walked[netsOfPart[k]])
        walk(netsOfPart[k], placement.depth[part] + 1, placement.row[part]);
    }
  }

  // Parts that no pin reaches stand in rows of their own below the signal pins.
  int cursor = kFirstRow + kRowPitch * static_cast<int>(circuit.signalPins.size());
  // These parts get their place without a walk, so even those wired to each other take a row each.
  // With one signal pin they stand at y 120, 184 and so on, in model order.
  for (size_t p = 0; p < partCount; ++p) {
    if (placement.depth[p] != 0) continue;
    placement.depth[p] = 1;
    placement.row[p] = cursor;
    cursor += kRowPitch;
  }
  return placement;
}

// Centres: a part that shares its column and row with earlier parts moves down one box per part.
std::vector<Point> partCentres(const Placement& placement) {
  std::vector<Point> centres(placement.depth.size());
  std::unordered_map<long long, int> earlier;
  earlier.reserve(centres.size());
  for (size_t p = 0; p < centres.size(); ++p) {
    // Depth fills the upper 32 bits and row the lower; a negative row would spill into the depth,
    // but rows here start from zero or above.
    long long key = (static_cast<long long>(placement.depth[p]) << 32) | placement.row[p];
    // The count is read before it is raised: at row 56 the first part stays at 56, the second goes
    // to 98, the third to 140.
    int stacked = earlier[key]++;
    centres[p] = {static_cast<double>(kColumnX + kColumnStep * placement.depth[p]),
                  static_cast<double>(placement.row[p] + kStackShift * stacked)};
  }
  return centres;
}

}  // namespace

std::string_view schematicNetColor(const Json& net) {
  return picture::wireColor(net, palette::kPwmWire);  // every other wire is drawn as PWM's
}

std::optional<std::string> renderSchematic(const CircuitModel& model, const BoardProfile& board) {
  std::optional<Circuit> read = picture::readCircuit(model);
  if (!read) return std::nullopt;
  const Circuit& circuit = *read;
  if (circuit.parts.empty()) return emptyBoardPicture(board);

  const int signalCount = static_cast<int>(circuit.signalPins.size());
  const int partCount = static_cast<int>(circuit.parts.size());
  // One row per signal pin or per part, whichever are more: two pins and three parts give 56 + 64
  // × 3 = 248. The minimum applies while neither count exceeds two.
  const int height = std::max(kMinHeight, kFirstRow + kRowPitch * std::max(signalCount, partCount));
  // Indexed by pin, while the rows follow the order of signalPins; a pin that is not in that list
  // keeps 0.
  std::array<int, 7> pinRow{};
  for (int k = 0; k < signalCount; ++k)
    pinRow[static_cast<size_t>(circuit.signalPins[static_cast<size_t>(k)])] =
        kFirstRow + kRowPitch * k;
  const std::vector<Point> centres = partCentres(placeParts(circuit, pinRow));

  // Ground endpoints meet the rail just below the last signal pin row.
  const Point groundPoint{kGroundX, kFirstRow + kRowPitch * std::max(0, signalCount - 1) + 8.0};
  // The rails are tested before the general pin case because they have no row in pinRow. What is
  // neither a pin nor a known part ends in the middle of the picture.
  auto pointOf = [&](const Endpoint& endpoint) -> Point {
    if (endpoint.pin == picture::kGndPin) return groundPoint;
    if (endpoint.pin == picture::kVccPin) return {kPinX, kSupplyY};
    if (endpoint.pin >= 0)
      return {kPinX, static_cast<double>(pinRow[static_cast<size_t>(endpoint.pin)])};
    if (endpoint.part >= 0) return centres[static_cast<size_t>(endpoint.part)];
    return {kMissingPartX, height / 2.0};
  };

  std::string out;
  // An estimate to avoid repeated growth; a longer picture still fits, since the string grows as
  // needed.
  out.reserve(1024 + 480 * circuit.parts.size() + 160 * circuit.endpoints.size());
  SvgWriter svg(out);
  picture::openPicture(svg, 460, height);
  if (circuit.gndInUse) {
    picture::drawRail(svg, {kGroundX, 36}, {kGroundX, height - 24.0}, palette::kGroundRail);
    svg.text({{"x", kGroundX},
              {"y", height - 10},
              {"text-anchor", "middle"},
              {"fill", palette::kGroundRailMark},
              {"font-size", "10"}},
             "GND");
  }
  if (circuit.vccInUse) {
    svg.shape("line", {{"x1", kPinX},
                       {"y1", kSupplyY},
                       {"x2", kGroundX},
                       {"y2", kSupplyY},
                       {"stroke", palette::kSupply},
                       {"stroke-width", "2.5"}});
    svg.text({{"x", "54"},
              {"y", "34"},
              {"text-anchor", "end"},
              {"fill", palette::kSupplyRailMark},
              {"font-size", "10"}},
             board.vcc);
  }

  std::vector<Point> points;
  for (const picture::Net& net : circuit.nets) {
    points.clear();
    double sum = 0;
    for (const Endpoint& endpoint : circuit.endpointsOf(net)) {
      points.push_back(pointOf(endpoint));
      sum += points.back().x;
    }
    // An empty net has nothing to draw, and its average below would divide by zero.
    if (points.empty()) continue;
    // The vertical trunk stands at the mean x of the endpoints: a pin at 60 and a part at 204 give
    // 132.
    double trunkX = picture::roundHalfUp(sum / static_cast<double>(points.size()));
    svg.netWires(points, trunkX, schematicNetColor(*net.record));
  }

  // Drawn after the wires so that each pin dot lies on top of the wire ends that meet there.
  for (int k = 0; k < signalCount; ++k) {
    int y = kFirstRow + kRowPitch * k;
    svg.shape("rect", {{"x", "14"},
                       {"y", y - 12},
                       {"width", "44"},
                       {"height", "24"},
                       {"rx", "5"},
                       {"fill", palette::kBoard},
                       {"stroke", palette::kBoardEdge},
                       {"stroke-width", "1.5"}});
    // The dereference relies on pinLabel having a label for each name in kBoardPinNames.
    svg.text(
        {{"x", "36"},
         {"y", y + 4},
         {"text-anchor", "middle"},
         {"fill", palette::kBoardTitle},
         {"font-size", "10"},
         {"font-weight", "bold"}},
        *pinLabel(kBoardPinNames[static_cast<size_t>(circuit.signalPins[static_cast<size_t>(k)])],
                  board));
    picture::drawPinDot(svg, {kPinX, static_cast<double>(y)});
  }

  for (size_t p = 0; p < circuit.parts.size(); ++p) {
    const Json& part = *circuit.parts[p];
    std::optional<std::string> label = partLabel(part);
    // Gives up the whole picture, including what is already in the buffer, so a caller never
    // receives a partial one.
    if (!label) return std::nullopt;
    const std::string* kind = picture::textMember(part, "kind");
    const bool isLed = kind != nullptr && *kind == "led";
    const Point centre = centres[p];
    svg.open("g");
    // The offsets are half the box size: a centre at (204, 56) puts the corner at (165, 39).
    svg.shape("rect", {{"x", centre.x - 39},
                       {"y", centre.y - 17},
                       {"width", "78"},
                       {"height", "34"},
                       {"rx", "6"},
                       {"fill", isLed ? ledFillColor(member(part, "color")) : palette::kPartBody},
                       {"stroke", isLed ? palette::kLedEdge : palette::kPartEdge},
                       {"stroke-width", "2"}});
    svg.text({{"x", centre.x},
              {"y", centre.y + 4},
              {"text-anchor", "middle"},
              {"fill", "#3a2f17"},
              {"font-size", "10"},
              {"font-weight", "bold"}},
             *label);
    // The id's baseline is 4 units above the box. The dereference holds because readCircuit has
    // already refused a part without a text id.
    svg.text({{"x", centre.x},
              {"y", centre.y - 21},
              {"text-anchor", "middle"},
              {"fill", palette::kPartText},
              {"font-size", "8"}},
             *picture::textMember(part, "id"));
    svg.close("g");
  }
  svg.close("svg");
  return out;
}

}  // namespace voltwise
