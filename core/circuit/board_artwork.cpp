/*
 * Turns positions and colours chosen by the caller into SVG text, one small function per piece,
 * with larger pieces built from smaller ones. All of them append to the SvgWriter they are given,
 * and SVG paints in document order, so the order of calls is also the stacking order: a body has
 * to come before whatever stands on it. openPicture leaves the svg element open, and whoever
 * called it adds the content and then closes it, as emptyBoardPicture does. The two colour lookups
 * draw nothing and fall back to a default when the model's value is missing or unknown.
 */
#include "circuit/board_artwork.h"

#include <array>
#include <utility>

namespace voltwise::picture {

namespace {

// Colours only these pieces use.
constexpr std::string_view kPinDot = "#fcd34d";
constexpr std::string_view kUsbSocket = "#0b2030";
constexpr std::string_view kUsbSocketEdge = "#1e3a5f";
constexpr std::string_view kBuiltInLedEdge = "#f59e0b";
constexpr std::string_view kBreadboard = "#efe9dc";
constexpr std::string_view kBreadboardEdge = "#cfc6b2";
constexpr std::string_view kBreadboardHole = "#d8cbb0";
// A role without a row here, such as "signal", is no error: wireColor then goes on to look at the
// net's pins.
constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kWiresByRole = {
    {{"gnd", palette::kGroundWire},
     {"vcc", palette::kSupply},
     {"pwm", palette::kPwmWire},
     {"sense", palette::kSense}}};
constexpr std::string_view kYellowLed = "#fde68a";  // also the built-in LED
// Red has no row because it is what ledFillColor returns when nothing here matches.
constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kLedFills = {
    {{"green", "#86efac"}, {"blue", "#93c5fd"}, {"yellow", kYellowLed}, {"white", "#f1f5f9"}}};

// A box with rounded corners and an edge 2 wide.
void edgedBox(SvgWriter& svg, const Box& box, double cornerRadius, std::string_view fill,
              std::string_view edge) {
  svg.shape("rect", {{"x", box.x},
                     {"y", box.y},
                     {"width", box.width},
                     {"height", box.height},
                     {"rx", cornerRadius},
                     {"fill", fill},
                     {"stroke", edge},
                     {"stroke-width", 2}});
}

// The socket is placed relative to the body, so it moves along with it: a body at (10, 10) puts
// the socket at (18, 26). The title and the pins are absolute positions and have to be moved
// separately.
void drawBoardStrip(SvgWriter& svg, const BoardStrip& strip, const BoardProfile& board) {
  drawBoardBody(svg, strip.body, strip.cornerRadius);
  if (strip.usbSocket) drawUsbSocket(svg, {strip.body.x + 8, strip.body.y + 16, 24, 16}, 2);
  drawBoardTitle(svg, board, strip.title, 11);
  for (const PinMark& pin : strip.pins) {
    svg.text({{"x", pin.x},
              {"y", strip.labelY},
              {"text-anchor", "middle"},
              {"fill", pin.color},
              {"font-size", strip.labelSize},
              {"font-weight", "bold"}},
             pin.label);
    drawPinDot(svg, {pin.x, strip.dotY});
  }
}

// One tile holds one hole, and the fill repeats it. The hole's centre is fixed at (5, 5), the
// middle of a tile when holePitch is 10; holes then fall at 5, 15, 25 and so on. With
// userSpaceOnUse the tiles are counted from the origin of the drawing, not from the field's
// corner, so moving the field changes which holes its edge cuts, not where they lie.
void defineHoles(SvgWriter& svg, const Breadboard& breadboard) {
  svg.open("defs");
  svg.open("pattern", {{"id", breadboard.patternId},
                       {"width", breadboard.holePitch},
                       {"height", breadboard.holePitch},
                       {"patternUnits", "userSpaceOnUse"}});
  svg.shape("circle",
            {{"cx", 5}, {"cy", 5}, {"r", breadboard.holeRadius}, {"fill", kBreadboardHole}});
  svg.close("pattern");
  svg.close("defs");
}

void drawBreadboard(SvgWriter& svg, const Breadboard& breadboard) {
  edgedBox(svg, breadboard.body, 8, kBreadboard, kBreadboardEdge);
  // Must name the same id that defineHoles gave the pattern in this picture, or the field has no
  // holes to fill itself with.
  const std::string holes = "url(#" + std::string(breadboard.patternId) + ")";
  svg.shape("rect", {{"x", breadboard.field.x},
                     {"y", breadboard.field.y},
                     {"width", breadboard.field.width},
                     {"height", breadboard.field.height},
                     {"fill", holes}});
}

}  // namespace

// A known role settles the colour before any pin is looked at: a "pwm" net that also touches GND
// keeps the PWM colour. The result is a view of a constant or `other` itself, so the text behind
// `other` has to outlive the use of the result.
std::string_view wireColor(const Json& net, std::string_view other) {
  if (const std::string* role = textMember(net, "role")) {
    for (const auto& [name, color] : kWiresByRole)
      if (*role == name) return color;
  }
  // VCC is only remembered, because a GND may still follow: the endpoints VCC, GND and GND, VCC
  // both give the ground colour.
  bool reachesVcc = false;
  const Json* endpoints = member(net, "endpoints");
  if (endpoints != nullptr && endpoints->is_array()) {
    for (const Json& endpoint : *endpoints) {
      const std::string* pin = textMember(endpoint, "pin");
      // Endpoints that name a part's terminal have no pin and say nothing about the supply.
      if (pin == nullptr) continue;
      // Not the colour of the "gnd" role: that one is the dark kGroundWire, while a net that
      // merely reaches GND is green.
      if (*pin == "GND") return palette::kToGroundWire;
      if (*pin == "VCC") reachesVcc = true;
    }
  }
  return reachesVcc ? palette::kSupply : other;
}

void openPicture(SvgWriter& svg, int width, int height) {
  // The width of 100% lets the picture shrink with its container, max-width stops it from growing
  // past its own size, and the view box keeps the coordinates valid at either size. A width of 460
  // gives max-width:460px.
  svg.open("svg", {{"viewBox", "0 0 " + std::to_string(width) + " " + std::to_string(height)},
                   {"font-family", "monospace"},
                   {"width", "100%"},
                   {"style", "max-width:" + std::to_string(width) + "px"}});
}

void drawBoardBody(SvgWriter& svg, const Box& body, double cornerRadius) {
  edgedBox(svg, body, cornerRadius, palette::kBoard, palette::kBoardEdge);
}

void drawUsbSocket(SvgWriter& svg, const Box& socket, double cornerRadius) {
  svg.shape("rect", {{"x", socket.x},
                     {"y", socket.y},
                     {"width", socket.width},
                     {"height", socket.height},
                     {"rx", cornerRadius},
                     {"fill", kUsbSocket},
                     {"stroke", kUsbSocketEdge}});
}

void drawBoardTitle(SvgWriter& svg, const BoardProfile& board, Point at, int fontSize) {
  svg.text({{"x", at.x},
            {"y", at.y},
            {"text-anchor", "middle"},
            {"fill", palette::kBoardTitle},
            {"font-size", fontSize},
            {"font-weight", "bold"}},
           boardTitle(board));
}

void drawPinDot(SvgWriter& svg, Point at) {
  svg.shape("circle", {{"cx", at.x}, {"cy", at.y}, {"r", 4}, {"fill", kPinDot}});
}

void drawBuiltInLed(SvgWriter& svg, const BoardProfile& board, Point centre) {
  svg.shape("circle", {{"cx", centre.x},
                       {"cy", centre.y},
                       {"r", 9},
                       {"fill", kYellowLed},
                       {"stroke", kBuiltInLedEdge},
                       {"stroke-width", 2}});
  // The text's y is its baseline: for a centre at y 82 it is 64, which is 9 above the circle's top
  // edge at 73.
  svg.text({{"x", centre.x},
            {"y", centre.y - 18},
            {"text-anchor", "middle"},
            {"fill", palette::kPinLabel},
            {"font-size", 11},
            {"font-weight", "bold"}},
           board.labels.led);
}

void drawNoWiringNote(SvgWriter& svg, Point at) {
  svg.text({{"x", at.x},
            {"y", at.y},
            {"text-anchor", "middle"},
            {"fill", palette::kNote},
            {"font-size", 11}},
           "It's on the board — no wiring needed ✨");
}

// Returns with the svg element still open, so that the caller's wires and parts land on top of the
// breadboard; the caller closes it.
void openStripOverBreadboard(SvgWriter& svg, const StripOverBreadboard& frame,
                             const BoardProfile& board) {
  openPicture(svg, frame.width, frame.height);
  defineHoles(svg, frame.breadboard);
  drawBoardStrip(svg, frame.strip, board);
  drawBreadboard(svg, frame.breadboard);
}

void drawRail(SvgWriter& svg, Point from, Point to, std::string_view color) {
  svg.shape("line", {{"x1", from.x},
                     {"y1", from.y},
                     {"x2", to.x},
                     {"y2", to.y},
                     {"stroke", color},
                     {"stroke-width", 3}});
}

// x is the centre line, so the body reaches from x - 7 to x + 7, and the bands span exactly that
// width.
void drawResistorBody(SvgWriter& svg, double x, double top, double height, double firstBand,
                      const Bands& bands) {
  svg.shape("rect", {{"x", x - 7},
                     {"y", top},
                     {"width", 14},
                     {"height", height},
                     {"rx", 3},
                     {"fill", palette::kPartBody},
                     {"stroke", palette::kPartEdge}});
  // With top 100 and firstBand 8 the bands lie at 108, 114 and 120. The height is not consulted,
  // so it has to exceed firstBand + 12 for the last band to stay on the body.
  double y = top + firstBand;
  for (std::string_view color : {bands.first, bands.second, bands.multiplier}) {
    svg.shape("line", {{"x1", x - 7},
                       {"y1", y},
                       {"x2", x + 7},
                       {"y2", y},
                       {"stroke", color},
                       {"stroke-width", 2}});
    y += 6;
  }
}

}  // namespace voltwise::picture

namespace voltwise {

// The body spans x 60 to 380, so the title and the note at x 220 are centred on it. It ends at y
// 122, which leaves the note at 138 below the board and still inside the 150 high view box.
std::string emptyBoardPicture(const BoardProfile& board) {
  std::string out;
  // The writer works on `out`, so the string has to outlive it and is complete only after the
  // closing tag.
  picture::SvgWriter svg(out);
  picture::openPicture(svg, 460, 150);
  picture::drawBoardBody(svg, {60, 22, 320, 100}, 14);
  picture::drawBoardTitle(svg, board, {220, 46}, 12);
  picture::drawBuiltInLed(svg, board, {290, 82});
  picture::drawNoWiringNote(svg, {220, 138});
  svg.close("svg");
  return out;
}

std::string_view ledFillColor(const Json* color) {
  // The type check has to come first: get_ref throws when the JSON value is not a string. Names
  // are compared exactly, so "Green" ends up red.
  if (color != nullptr && color->is_string()) {
    for (const auto& [name, fill] : picture::kLedFills)
      if (color->get_ref<const std::string&>() == name) return fill;
  }
  return picture::palette::kRedLed;
}

}  // namespace voltwise
