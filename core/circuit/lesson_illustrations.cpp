// Elements are written in the order the artwork is described, each with its attributes in that
// order. Choices of our own where the artwork leaves them open: part texts (values, captions, the
// "LED" and "+" marks) carry font-size before fill, and the LDR caption looks like the other part
// captions (font-size 9, #7a6c4f).
#include "circuit/lesson_illustrations.h"

#include <string_view>
#include <vector>

#include "circuit/circuit_picture.h"

namespace voltwise {
namespace {

using picture::SvgWriter;

void openSvg(SvgWriter& svg, int width, int height) {
  svg.open("svg", {{"viewBox", "0 0 " + std::to_string(width) + " " + std::to_string(height)},
                   {"font-family", "monospace"},
                   {"width", "100%"},
                   {"style", "max-width:" + std::to_string(width) + "px"}});
}

// Pin label colours by what the pin is.
constexpr const char* kGroundLabel = "#e2e8f0";
constexpr const char* kDigitalLabel = "#67e8f9";
constexpr const char* kAnalogLabel = "#22d3ee";
constexpr const char* kSupplyLabel = "#fbbf24";

constexpr const char* kGroundWire = "#1f2937";
constexpr const char* kGreen = "#22c55e";  // wires from a part down to the rail
constexpr const char* kPwmWire = "#8b5cf6";

constexpr const char* kPartText = "#7a6c4f";

struct PinMark {
  std::string label;
  const char* color;
  int x;
};

// The board strip above a breadboard with a ground rail: what lessons 2 to 4 have in common.
struct Frame {
  int width, height;  // view box
  const char* patternId;
  int stripWidth, stripHeight;
  bool usbSocket;
  int titleX, titleY;
  std::vector<PinMark> pins;
  int dotY;
  int breadboardY, breadboardWidth, breadboardHeight;
  int fieldY, fieldWidth, fieldHeight;
  int railY, railEnd;
  int captionGap;  // from the rail down to its caption
};

// Each pin label comes before its dot; the pattern's attributes are id, size, then units.
void drawFrame(SvgWriter& svg, const Frame& frame, const BoardProfile& board) {
  openSvg(svg, frame.width, frame.height);
  svg.open("defs", {});
  svg.open(
      "pattern",
      {{"id", frame.patternId}, {"width", 18}, {"height", 18}, {"patternUnits", "userSpaceOnUse"}});
  svg.shape("circle", {{"cx", 5}, {"cy", 5}, {"r", "2.2"}, {"fill", "#d8cbb0"}});
  svg.close("pattern");
  svg.close("defs");
  svg.shape("rect", {{"x", 34},
                     {"y", 10},
                     {"width", frame.stripWidth},
                     {"height", frame.stripHeight},
                     {"rx", 10},
                     {"fill", "#0e3a52"},
                     {"stroke", "#38bdf8"},
                     {"stroke-width", 2}});
  if (frame.usbSocket)
    svg.shape("rect", {{"x", 42},
                       {"y", 26},
                       {"width", 24},
                       {"height", 16},
                       {"rx", 2},
                       {"fill", "#0b2030"},
                       {"stroke", "#1e3a5f"}});
  svg.text({{"x", frame.titleX},
            {"y", frame.titleY},
            {"text-anchor", "middle"},
            {"fill", "#7dd3fc"},
            {"font-size", 11},
            {"font-weight", "bold"}},
           boardTitle(board));
  for (const PinMark& pin : frame.pins) {
    svg.text({{"x", pin.x},
              {"y", 46},
              {"text-anchor", "middle"},
              {"fill", pin.color},
              {"font-size", 11},
              {"font-weight", "bold"}},
             pin.label);
    svg.shape("circle", {{"cx", pin.x}, {"cy", frame.dotY}, {"r", 4}, {"fill", "#fcd34d"}});
  }
  svg.shape("rect", {{"x", 34},
                     {"y", frame.breadboardY},
                     {"width", frame.breadboardWidth},
                     {"height", frame.breadboardHeight},
                     {"rx", 8},
                     {"fill", "#efe9dc"},
                     {"stroke", "#cfc6b2"},
                     {"stroke-width", 2}});
  svg.shape("rect", {{"x", 50},
                     {"y", frame.fieldY},
                     {"width", frame.fieldWidth},
                     {"height", frame.fieldHeight},
                     {"fill", "url(#" + std::string(frame.patternId) + ")"}});
  svg.shape("line", {{"x1", 56},
                     {"y1", frame.railY},
                     {"x2", frame.railEnd},
                     {"y2", frame.railY},
                     {"stroke", "#3b82f6"},
                     {"stroke-width", 3}});
  svg.text({{"x", 48},
            {"y", frame.railY + 4},
            {"text-anchor", "end"},
            {"fill", "#60a5fa"},
            {"font-size", 12},
            {"font-weight", "bold"}},
           "−");
  svg.text({{"x", frame.railEnd},
            {"y", frame.railY + frame.captionGap},
            {"text-anchor", "end"},
            {"fill", "#94a3b8"},
            {"font-size", 10}},
           "GND rail (−)");
}

void wire(SvgWriter& svg, int x, int y1, int y2, const char* color) {
  svg.shape("path", {{"d", "M" + std::to_string(x) + "," + std::to_string(y1) + " L" +
                               std::to_string(x) + "," + std::to_string(y2)},
                     {"fill", "none"},
                     {"stroke", color},
                     {"stroke-width", "3.5"},
                     {"stroke-linecap", "round"}});
}

void lead(SvgWriter& svg, int x, int y1, int y2) {
  svg.shape("line", {{"x1", x},
                     {"y1", y1},
                     {"x2", x},
                     {"y2", y2},
                     {"stroke", "#9ca3af"},
                     {"stroke-width", "2.5"}});
}

struct Point {
  int x, y;
};

struct Bands {
  const char* first;
  const char* second;
  const char* multiplier;
};
constexpr Bands k220Ohm = {"#dc2626", "#dc2626", "#92400e"};
constexpr Bands k10kOhm = {"#92400e", "#1f2937", "#f97316"};

// A resistor standing on column x from `top`; its value is left-aligned unless `valueAnchor`.
void resistor(SvgWriter& svg, int x, int top, const Bands& bands, std::string_view value,
              Point valueAt, const char* valueAnchor = nullptr) {
  svg.shape("rect", {{"x", x - 7},
                     {"y", top},
                     {"width", 14},
                     {"height", 30},
                     {"rx", 3},
                     {"fill", "#e6cfa6"},
                     {"stroke", "#b89b6a"}});
  int offset = 6;
  for (const char* color : {bands.first, bands.second, bands.multiplier}) {
    svg.shape("line", {{"x1", x - 7},
                       {"y1", top + offset},
                       {"x2", x + 7},
                       {"y2", top + offset},
                       {"stroke", color},
                       {"stroke-width", 2}});
    offset += 6;
  }
  if (valueAnchor != nullptr)
    svg.text({{"x", valueAt.x},
              {"y", valueAt.y},
              {"text-anchor", valueAnchor},
              {"font-size", 9},
              {"fill", kPartText}},
             value);
  else
    svg.text({{"x", valueAt.x}, {"y", valueAt.y}, {"font-size", 9}, {"fill", kPartText}}, value);
}

void led(SvgWriter& svg, Point centre, Point labelAt, Point plusAt) {
  svg.shape("circle", {{"cx", centre.x},
                       {"cy", centre.y},
                       {"r", 12},
                       {"fill", "#fca5a5"},
                       {"stroke", "#ef4444"},
                       {"stroke-width", 2}});
  svg.text({{"x", labelAt.x}, {"y", labelAt.y}, {"font-size", 9}, {"fill", kPartText}}, "LED");
  svg.text({{"x", plusAt.x},
            {"y", plusAt.y},
            {"font-size", 11},
            {"font-weight", "bold"},
            {"fill", "#ef4444"}},
           "+");
}

}  // namespace

std::string blinkIllustration(const BoardProfile& board) {
  std::string out;
  SvgWriter svg(out);
  openSvg(svg, 440, 180);
  svg.shape("rect", {{"x", 60},
                     {"y", 22},
                     {"width", 320},
                     {"height", 120},
                     {"rx", 14},
                     {"fill", "#0e3a52"},
                     {"stroke", "#38bdf8"},
                     {"stroke-width", 2}});
  svg.shape("rect", {{"x", 74},
                     {"y", 44},
                     {"width", 26},
                     {"height", 18},
                     {"rx", 3},
                     {"fill", "#0b2030"},
                     {"stroke", "#1e3a5f"}});
  svg.text({{"x", 87}, {"y", 80}, {"text-anchor", "middle"}, {"fill", "#64748b"}, {"font-size", 8}},
           "USB");
  svg.text({{"x", 232},
            {"y", 46},
            {"text-anchor", "middle"},
            {"fill", "#7dd3fc"},
            {"font-size", 12},
            {"font-weight", "bold"}},
           boardTitle(board));
  svg.shape("circle", {{"cx", 300},
                       {"cy", 92},
                       {"r", 9},
                       {"fill", "#fde68a"},
                       {"stroke", "#f59e0b"},
                       {"stroke-width", 2}});
  svg.text({{"x", 300},
            {"y", 74},
            {"text-anchor", "middle"},
            {"fill", kDigitalLabel},
            {"font-size", 11},
            {"font-weight", "bold"}},
           board.labels.led);
  svg.text(
      {{"x", 300}, {"y", 120}, {"text-anchor", "middle"}, {"fill", "#94a3b8"}, {"font-size", 9}},
      "built-in LED");
  svg.text(
      {{"x", 220}, {"y", 166}, {"text-anchor", "middle"}, {"fill", "#94a3b8"}, {"font-size", 11}},
      "It's on the board — no wiring needed ✨");
  svg.close("svg");
  return out;
}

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
  wire(svg, 130, 62, 300, kGroundWire);
  wire(svg, 250, 62, 184, blue);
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
  svg.text(
      {{"x", 250}, {"y", 232}, {"text-anchor", "middle"}, {"font-size", 9}, {"fill", kPartText}},
      "button");
  wire(svg, 250, 216, 300, blue);
  wire(svg, 352, 62, 166, "#f97316");
  resistor(svg, 352, 166, k220Ohm, "220Ω", {372, 184});
  lead(svg, 352, 196, 206);
  led(svg, {352, 218}, {372, 220}, {332, 214});
  wire(svg, 352, 230, 300, kGreen);
  svg.close("svg");
  return out;
}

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
  wire(svg, 150, 62, 284, kGroundWire);
  wire(svg, 320, 62, 160, kPwmWire);
  resistor(svg, 320, 160, k220Ohm, "220Ω", {340, 178});
  lead(svg, 320, 190, 200);
  led(svg, {320, 212}, {340, 214}, {300, 208});
  wire(svg, 320, 224, 284, kGreen);
  svg.close("svg");
  return out;
}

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
  wire(svg, 230, 60, 312, kGroundWire);
  // Left column: the light sensor over its 10 kΩ divider resistor.
  wire(svg, 80, 60, 150, "#f87171");
  svg.shape("circle", {{"cx", 80},
                       {"cy", 166},
                       {"r", 13},
                       {"fill", "#1e293b"},
                       {"stroke", "#a5f3fc"},
                       {"stroke-width", 2}});
  svg.shape("path", {{"d", "M74,162 l5,-4 l-5,-4 M86,170 l-5,4 l5,4"},
                     {"fill", "none"},
                     {"stroke", "#a5f3fc"},
                     {"stroke-width", "1.4"}});
  svg.text({{"x", 100}, {"y", 162}, {"font-size", 9}, {"fill", kPartText}}, "LDR");
  lead(svg, 80, 179, 194);
  // The junction dot comes before the sensing wire that starts on it, as the artwork lists them.
  svg.shape("circle", {{"cx", 80}, {"cy", 196}, {"r", "3.5"}, {"fill", kGreen}});
  svg.shape("path", {{"d", "M80,196 L150,196 L150,60"},
                     {"fill", "none"},
                     {"stroke", kAnalogLabel},  // the sensing wire takes the analog pin's colour
                     {"stroke-width", 3},
                     {"stroke-linecap", "round"}});
  resistor(svg, 80, 206, k10kOhm, "10kΩ", {100, 224});
  wire(svg, 80, 236, 312, kGreen);
  // Right column: the LED on the PWM pin.
  wire(svg, 380, 60, 160, kPwmWire);
  resistor(svg, 380, 160, k220Ohm, "220Ω", {356, 178}, "end");
  lead(svg, 380, 190, 200);
  led(svg, {380, 212}, {400, 214}, {362, 208});
  wire(svg, 380, 224, 312, kGreen);
  svg.close("svg");
  return out;
}

}  // namespace voltwise
