// Elements are written in the order the artwork is described, each with its attributes in that
// order. Choices of our own where the artwork leaves them open: part texts (values, captions, the
// "LED" and "+" marks) carry font-size before fill, and the LDR caption looks like the other part
// captions (font-size 9, #7a6c4f).
#include "circuit/lesson_illustrations.h"

#include <string_view>
#include <vector>

#include "circuit/board_artwork.h"
#include "circuit/circuit_picture.h"

namespace voltwise {
namespace {

using picture::PinMark;
using picture::Point;
using picture::SvgWriter;
namespace palette = picture::palette;

// Pin label colours by what the pin is; a digital pin's is the board's usual one.
constexpr std::string_view kGroundLabel = "#e2e8f0";
constexpr std::string_view kDigitalLabel = palette::kPinLabel;
// Also the stroke of the nightlight's sensing wire, so changing it recolours the label and the
// wire together.
constexpr std::string_view kAnalogLabel = palette::kSense;
constexpr std::string_view kSupplyLabel = "#fbbf24";

// The board strip above a breadboard with a ground rail: what lessons 2 to 4 have in common.
struct Frame {
  // The numbers here are absolute picture coordinates. The illustrations repeat some of them in
  // their wires: a wire starts at dotY in a pin's column, and a ground wire ends at railY. Moving
  // either one means changing those calls too.
  int width, height;  // view box
  std::string_view patternId;
  double stripWidth, stripHeight;
  bool usbSocket;
  double titleX, titleY;
  std::vector<PinMark> pins;
  double dotY;
  double breadboardY, breadboardWidth, breadboardHeight;
  double fieldY, fieldWidth, fieldHeight;
  double railY, railEnd;
  double captionGap;  // from the rail down to its caption
};

// Draws the parts that lie underneath: strip, breadboard, then the ground rail. SVG paints later
// elements over earlier ones, so this has to run before wires and components are added. The svg
// element is left open for the caller to close.
void drawFrame(SvgWriter& svg, const Frame& frame, const BoardProfile& board) {
  picture::openStripOverBreadboard(
      svg,
      {.width = frame.width,
       .height = frame.height,
       .strip = {.body = {34, 10, frame.stripWidth, frame.stripHeight},
                 .cornerRadius = 10,
                 .usbSocket = frame.usbSocket,
                 .title = {frame.titleX, frame.titleY},
                 .pins = frame.pins,
                 .labelY = 46,
                 .labelSize = 11,
                 .dotY = frame.dotY},
       .breadboard = {.patternId = frame.patternId,
                      .holePitch = 18,
                      .holeRadius = 2.2,
                      .body = {34, frame.breadboardY, frame.breadboardWidth,
                               frame.breadboardHeight},
                      .field = {50, frame.fieldY, frame.fieldWidth, frame.fieldHeight}}},
      board);
  picture::drawRail(svg, {56, frame.railY}, {frame.railEnd, frame.railY}, palette::kGroundRail);
  // The minus mark is right-aligned at x 48, just left of the rail's start at 56. Text is placed
  // by its baseline, so the extra 4 brings the mark about level with the rail.
  svg.text({{"x", 48},
            {"y", frame.railY + 4},
            {"text-anchor", "end"},
            {"fill", palette::kGroundRailMark},
            {"font-size", 12},
            {"font-weight", "bold"}},
           "−");
  // The caption ends flush with the rail and has to stay on the breadboard. For the button lesson
  // it sits at 300 + 20 = 320, above the board's lower edge at 150 + 182 = 332.
  svg.text({{"x", frame.railEnd},
            {"y", frame.railY + frame.captionGap},
            {"text-anchor", "end"},
            {"fill", palette::kNote},
            {"font-size", 10}},
           "GND rail (−)");
}

// Draws a straight vertical wire. The coordinates are ints because std::to_string would write a
// double as 352.000000. The round caps reach half the stroke width, 1.75, past each end, which
// hides small gaps where a wire meets a part.
void wire(SvgWriter& svg, int x, int y1, int y2, std::string_view color) {
  svg.shape("path", {{"d", "M" + std::to_string(x) + "," + std::to_string(y1) + " L" +
                               std::to_string(x) + "," + std::to_string(y2)},
                     {"fill", "none"},
                     {"stroke", color},
                     {"stroke-width", "3.5"},
                     {"stroke-linecap", "round"}});
}

// A component's bare metal leg: thinner than a wire and without round caps, so it ends exactly at
// y1 and y2.
void lead(SvgWriter& svg, int x, int y1, int y2) {
  svg.shape("line", {{"x1", x},
                     {"y1", y1},
                     {"x2", x},
                     {"y2", y2},
                     {"stroke", "#9ca3af"},
                     {"stroke-width", "2.5"}});
}

// Two digit bands and a multiplier: red, red, brown reads 22 × 10 = 220 Ω.
constexpr picture::Bands k220Ohm = {palette::kRedBand, palette::kRedBand, palette::kBrownBand};
// Brown, black, orange reads 10 × 1000 = 10 kΩ. The bands and the printed value are passed to
// resistor separately, so they have to be kept in step by hand.
constexpr picture::Bands k10kOhm = {palette::kBrownBand, palette::kBlackBand, palette::kOrangeBand};

// A resistor standing on column x from `top`; its value is left-aligned unless `valueAnchor`.
void resistor(SvgWriter& svg, int x, int top, const picture::Bands& bands, std::string_view value,
              Point valueAt, const char* valueAnchor = nullptr) {
  // The body takes up 30 units downwards, so whatever follows in the column starts at top + 30.
  picture::drawResistorBody(svg, x, top, 30, 6, bands);
  // The two branches differ by the text-anchor attribute, which has to be absent, not empty, when
  // no anchor is given.
  if (valueAnchor != nullptr)
    svg.text({{"x", valueAt.x},
              {"y", valueAt.y},
              {"text-anchor", valueAnchor},
              {"font-size", 9},
              {"fill", palette::kPartText}},
             value);
  else
    svg.text({{"x", valueAt.x}, {"y", valueAt.y}, {"font-size", 9}, {"fill", palette::kPartText}},
             value);
}

// The radius of 12 fixes the joints: the leg above ends at centre.y - 12 and the wire below starts
// at centre.y + 12. The label and plus positions are absolute, so they have to be moved along with
// the centre.
void led(SvgWriter& svg, Point centre, Point labelAt, Point plusAt) {
  svg.shape("circle", {{"cx", centre.x},
                       {"cy", centre.y},
                       {"r", 12},
                       {"fill", palette::kRedLed},
                       {"stroke", palette::kLedEdge},
                       {"stroke-width", 2}});
  svg.text({{"x", labelAt.x}, {"y", labelAt.y}, {"font-size", 9}, {"fill", palette::kPartText}},
           "LED");
  svg.text({{"x", plusAt.x},
            {"y", plusAt.y},
            {"font-size", 11},
            {"font-weight", "bold"},
            {"fill", palette::kLedEdge}},
           "+");
}

}  // namespace

// The one illustration without a breadboard, so it opens its own picture instead of going through
// drawFrame. The writer fills out, which is complete once the svg element has been closed.
std::string blinkIllustration(const BoardProfile& board) {
  std::string out;
  SvgWriter svg(out);
  picture::openPicture(svg, 440, 180);
  picture::drawBoardBody(svg, {60, 22, 320, 120}, 14);
  picture::drawUsbSocket(svg, {74, 44, 26, 18}, 3);
  // Centred under the socket: 74 + 26 / 2 = 87.
  svg.text({{"x", 87}, {"y", 80}, {"text-anchor", "middle"}, {"fill", "#64748b"}, {"font-size", 8}},
           "USB");
  picture::drawBoardTitle(svg, board, {232, 46}, 12);
  picture::drawBuiltInLed(svg, board, {300, 92});
  // Shares x 300 with the built-in LED drawn above, so the two have to move together.
  svg.text({{"x", 300},
            {"y", 120},
            {"text-anchor", "middle"},
            {"fill", palette::kNote},
            {"font-size", 9}},
           "built-in LED");
  picture::drawNoWiringNote(svg, {220, 166});
  svg.close("svg");
  return out;
}

// Three columns, each at the x of its pin: ground at 130, button at 250, LED at 352. The frame
// comes first, then each column is drawn from the strip down to the rail.
std::string buttonIllustration(const BoardProfile& board) {
  std::string out;
  SvgWriter svg(out);
  drawFrame(svg,
            {.width = 460,
             .height = 344,
             .patternId = "bbBtn",
             .stripWidth = 392,
             .stripHeight = 58,
             .usbSocket = true,
             .titleX = 232,
             .titleY = 23,
             .pins = {{"GND", kGroundLabel, 130},
                      {board.labels.dIn, kDigitalLabel, 250},
                      {board.labels.dOut, kDigitalLabel, 352}},
             .dotY = 62,
             .breadboardY = 150,
             .breadboardWidth = 392,
             .breadboardHeight = 182,
             .fieldY = 160,
             .fieldWidth = 360,
             .fieldHeight = 120,
             .railY = 300,
             .railEnd = 404,
             .captionGap = 20},
            board);
  const char* blue = "#3b82f6";
  // Runs from the pin's dot at dotY 62 to the rail at railY 300.
  wire(svg, 130, 62, 300, palette::kGroundWire);
  wire(svg, 250, 62, 184, blue);
  // The button body is centred on the wire's column, 228 + 44 / 2 = 250. It covers y 184 to 216,
  // so the wire above ends at 184 and the one below starts at 216.
  svg.shape("rect", {{"x", 228},
                     {"y", 184},
                     {"width", 44},
                     {"height", 32},
                     {"rx", 5},
                     {"fill", "#475569"},
                     {"stroke", "#334155"},
                     {"stroke-width", 2}});
  svg.shape("circle",
            {{"cx", 250}, {"cy", 200}, {"r", 8}, {"fill", "#64748b"}, {"stroke", "#94a3b8"}});
  svg.text({{"x", 250},
            {"y", 232},
            {"text-anchor", "middle"},
            {"font-size", 9},
            {"fill", palette::kPartText}},
           "button");
  wire(svg, 250, 216, 300, blue);
  // The LED column is a chain in which each piece starts where the last one ends: wire 62 to 166,
  // resistor to 196, leg to 206, LED to 230, wire to the rail at 300. Shifting one piece means
  // shifting those below it.
  wire(svg, 352, 62, 166, palette::kSignalWire);
  resistor(svg, 352, 166, k220Ohm, "220Ω", {372, 184});
  lead(svg, 352, 196, 206);
  led(svg, {352, 218}, {372, 220}, {332, 214});
  wire(svg, 352, 230, 300, palette::kToGroundWire);
  svg.close("svg");
  return out;
}

// Two columns: ground at 150 and the LED at 320. The pattern id differs from the other lessons'
// ids, which keeps the hole patterns apart when several pictures share one page, where ids have to
// be unique.
std::string fadeIllustration(const BoardProfile& board) {
  std::string out;
  SvgWriter svg(out);
  drawFrame(svg,
            {.width = 460,
             .height = 320,
             .patternId = "bbFade",
             .stripWidth = 392,
             .stripHeight = 58,
             .usbSocket = true,
             .titleX = 232,
             .titleY = 23,
             .pins = {{"GND", kGroundLabel, 150}, {board.labels.pwm, kDigitalLabel, 320}},
             .dotY = 62,
             .breadboardY = 146,
             .breadboardWidth = 392,
             .breadboardHeight = 166,
             .fieldY = 156,
             .fieldWidth = 360,
             .fieldHeight = 108,
             .railY = 284,
             .railEnd = 404,
             .captionGap = 20},
            board);
  // The PWM tag is not part of the shared frame: it comes first after it.
  svg.text(
      {{"x", 392}, {"y", 46}, {"text-anchor", "middle"}, {"fill", "#a78bfa"}, {"font-size", 9}},
      "PWM");
  // Ends at this frame's railY of 284, not the 300 of the button lesson.
  wire(svg, 150, 62, 284, palette::kGroundWire);
  // The same chain as the button lesson's LED column, six units higher from the resistor down:
  // wire to 160, resistor to 190, leg to 200, LED to 224, wire to the rail at 284.
  wire(svg, 320, 62, 160, palette::kPwmWire);
  resistor(svg, 320, 160, k220Ohm, "220Ω", {340, 178});
  lead(svg, 320, 190, 200);
  led(svg, {320, 212}, {340, 214}, {300, 208});
  wire(svg, 320, 224, 284, palette::kToGroundWire);
  svg.close("svg");
  return out;
}

// Four pins share a slightly wider strip, and its dots sit at y 60 instead of 62, so the wires
// here start at 60. The supply pin shows the board's own vcc text, while ground is the fixed text
// GND.
std::string nightlightIllustration(const BoardProfile& board) {
  std::string out;
  SvgWriter svg(out);
  drawFrame(svg,
            {.width = 470,
             .height = 352,
             .patternId = "bbNight",
             .stripWidth = 402,
             .stripHeight = 56,
             .usbSocket = false,
             .titleX = 235,
             .titleY = 22,
             .pins = {{board.vcc, kSupplyLabel, 80},
                      {board.labels.adc, kAnalogLabel, 150},
                      {"GND", kGroundLabel, 230},
                      {board.labels.pwm, kDigitalLabel, 380}},
             .dotY = 60,
             .breadboardY = 150,
             .breadboardWidth = 402,
             .breadboardHeight = 190,
             .fieldY = 160,
             .fieldWidth = 370,
             .fieldHeight = 130,
             .railY = 312,
             .railEnd = 414,
             .captionGap = 18},
            board);
  wire(svg, 230, 60, 312, palette::kGroundWire);
  // Left column: the light sensor over its 10 kΩ divider resistor.
  wire(svg, 80, 60, 150, palette::kSupply);
  // The sensor's circle reaches down to 166 + 13 = 179, which is where its leg starts.
  svg.shape("circle", {{"cx", 80},
                       {"cy", 166},
                       {"r", 13},
                       {"fill", "#1e293b"},
                       {"stroke", "#a5f3fc"},
                       {"stroke-width", 2}});
  // Two small open chevrons. Lower-case l steps are relative to the current point, so the first
  // runs from 74,162 to 79,158 and back to 74,154. Moving the sensor needs new values just for the
  // two M points.
  svg.shape("path", {{"d", "M74,162 l5,-4 l-5,-4 M86,170 l-5,4 l5,4"},
                     {"fill", "none"},
                     {"stroke", "#a5f3fc"},
                     {"stroke-width", "1.4"}});
  svg.text({{"x", 100}, {"y", 162}, {"font-size", 9}, {"fill", palette::kPartText}}, "LDR");
  // Ends at 194, inside the junction dot, whose upper edge is at 196 - 3.5 = 192.5.
  lead(svg, 80, 179, 194);
  // The junction dot comes before the sensing wire that starts on it, as the artwork lists them.
  svg.shape("circle", {{"cx", 80}, {"cy", 196}, {"r", "3.5"}, {"fill", palette::kToGroundWire}});
  // Goes right from the junction to the analog pin's column at x 150, then up to its dot at y 60.
  // The bend is why this is a path of its own: wire draws just vertical lines.
  svg.shape("path", {{"d", "M80,196 L150,196 L150,60"},
                     {"fill", "none"},
                     {"stroke", kAnalogLabel},  // the sensing wire takes the analog pin's colour
                     {"stroke-width", 3},
                     {"stroke-linecap", "round"}});
  // The divider's lower half covers 206 to 236, and the wire after it carries on to the ground
  // rail at 312.
  resistor(svg, 80, 206, k10kOhm, "10kΩ", {100, 224});
  wire(svg, 80, 236, 312, palette::kToGroundWire);
  // Right column: the LED on the PWM pin.
  wire(svg, 380, 60, 160, palette::kPwmWire);
  // Here the value stands to the left of the body. Anchoring its end at x 356 makes the text grow
  // away from the resistor at 380, however long the value is.
  resistor(svg, 380, 160, k220Ohm, "220Ω", {356, 178}, "end");
  lead(svg, 380, 190, 200);
  led(svg, {380, 212}, {400, 214}, {362, 208});
  // Starts at the LED's lower edge, 212 + 12 = 224, and ends on the rail.
  wire(svg, 380, 224, 312, palette::kToGroundWire);
  svg.close("svg");
  return out;
}

}  // namespace voltwise
