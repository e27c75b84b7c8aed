// What the circuit pictures and the lesson illustrations draw alike: the colours, named by what
// they show (and the wire colour of a net), and the pieces (the svg element, the board, its strip
// of pins above a breadboard, the built-in LED, a rail, a resistor's body). Each piece writes its
// elements and attributes in one fixed order; the pictures say where it stands. Also the bare
// board, the picture of a circuit without parts in both views.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "circuit/boards.h"
#include "circuit/circuit_picture.h"

namespace voltwise {

// The board with only its built-in LED: the picture of a circuit without parts, in both views.
std::string emptyBoardPicture(const BoardProfile& board);

// The fill of an LED of this colour (a missing or unknown colour is red); both views use it.
std::string_view ledFillColor(const Json* color);

}  // namespace voltwise

namespace voltwise::picture {

// The colours more than one picture uses; the pieces below keep their own.
namespace palette {
// The board
inline constexpr std::string_view kBoard = "#0e3a52";
inline constexpr std::string_view kBoardEdge = "#38bdf8";
inline constexpr std::string_view kBoardTitle = "#7dd3fc";
inline constexpr std::string_view kPinLabel = "#67e8f9";
inline constexpr std::string_view kNote = "#94a3b8";  // a line of text about the picture
// Rails
inline constexpr std::string_view kGroundRail = "#3b82f6";
inline constexpr std::string_view kGroundRailMark = "#60a5fa";
inline constexpr std::string_view kSupply = "#f87171";  // the supply rail and its wires
inline constexpr std::string_view kSupplyRailMark = "#fca5a5";
// Wires, by what they carry
inline constexpr std::string_view kGroundWire = "#1f2937";
inline constexpr std::string_view kToGroundWire = "#22c55e";  // a net that reaches ground
inline constexpr std::string_view kPwmWire = "#8b5cf6";
inline constexpr std::string_view kSense = "#22d3ee";       // the analog input's wire and pin label
inline constexpr std::string_view kSignalWire = "#f97316";  // any other wire on a breadboard
// Parts
inline constexpr std::string_view kPartBody = "#e6cfa6";
inline constexpr std::string_view kPartEdge = "#b89b6a";
inline constexpr std::string_view kPartText = "#7a6c4f";
inline constexpr std::string_view kLedEdge = "#ef4444";
inline constexpr std::string_view kRedLed = "#fca5a5";
// Resistor bands
inline constexpr std::string_view kBlackBand = "#1f2937";
inline constexpr std::string_view kBrownBand = "#92400e";
inline constexpr std::string_view kRedBand = "#dc2626";
inline constexpr std::string_view kOrangeBand = "#f97316";
}  // namespace palette

// The colour of a net's wire: by its role, then by the supply pin it reaches (ground first), else
// `other`; the views differ only in that one.
std::string_view wireColor(const Json& net, std::string_view other);

struct Box {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};

// The svg element: a view box of width by height from the origin, never drawn wider than that.
void openPicture(SvgWriter& svg, int width, int height);

void drawBoardBody(SvgWriter& svg, const Box& body, double cornerRadius);
void drawUsbSocket(SvgWriter& svg, const Box& socket, double cornerRadius);
void drawBoardTitle(SvgWriter& svg, const BoardProfile& board, Point at, int fontSize);
void drawPinDot(SvgWriter& svg, Point at);
// The built-in LED with its pin label 18 above its centre.
void drawBuiltInLed(SvgWriter& svg, const BoardProfile& board, Point centre);
// "It's on the board — no wiring needed ✨", centred on `at`.
void drawNoWiringNote(SvgWriter& svg, Point at);

struct PinMark {
  std::string label;
  std::string_view color;
  double x = 0;
};

// The board as a strip along the top: its body, a USB socket near its left end when it has one,
// the title, then each pin's label over its dot.
struct BoardStrip {
  Box body;
  double cornerRadius = 0;
  bool usbSocket = false;
  Point title;
  std::vector<PinMark> pins;
  double labelY = 0;
  int labelSize = 0;
  double dotY = 0;
};

// A breadboard: a body with a field of holes, the holes a pattern defined once per picture.
struct Breadboard {
  std::string_view patternId;
  int holePitch = 0;
  double holeRadius = 0;
  Box body;
  Box field;
};

struct StripOverBreadboard {
  int width = 0;  // of the view box
  int height = 0;
  BoardStrip strip;
  Breadboard breadboard;
};

// Opens the picture and draws the hole pattern, the board strip, then the breadboard below it.
void openStripOverBreadboard(SvgWriter& svg, const StripOverBreadboard& frame,
                             const BoardProfile& board);

// A rail: a thick straight line.
void drawRail(SvgWriter& svg, Point from, Point to, std::string_view color);

struct Bands {
  std::string_view first;
  std::string_view second;
  std::string_view multiplier;
};

// A resistor's body, 14 wide, standing on column x from `top`; its three bands 6 apart, the first
// `firstBand` below the top.
void drawResistorBody(SvgWriter& svg, double x, double top, double height, double firstBand,
                      const Bands& bands);

}  // namespace voltwise::picture
