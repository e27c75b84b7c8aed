/*
 * Checks the schematic by looking for exact SVG fragments, so coordinates, colours and even
 * attribute order are pinned. Lesson circuits and small JSON models go through schematicOf, and
 * expectContains searches the result for each piece. A piece may match anywhere, so the order of
 * shapes is checked only within a piece. The last test compares the wire colours of the schematic
 * and the breadboard for the same nets.
 */
#include "circuit/schematic.h"

#include <gtest/gtest.h>

#include "circuit/breadboard.h"
#include "circuit/lessons.h"

namespace voltwise {
namespace {

// A refused model becomes a text that holds none of the expected pieces, so the test fails with a
// message instead of reading an empty optional. A check for absence would pass on it, so it needs
// a check for presence beside it.
std::string schematicOf(const Json& model, const char* boardId = "mega") {
  return renderSchematic(model, boardById(boardId)).value_or("(not drawn)");
}

void expectContains(const std::string& svg, std::initializer_list<const char*> pieces,
                    const char* what) {
  // EXPECT_NE does not stop the test, so one run reports every missing piece, with `what` naming
  // the circuit.
  for (const char* piece : pieces)
    EXPECT_NE(svg.find(piece), std::string::npos) << what << ": " << piece;
}

TEST(RenderSchematic, LaysOutTheLessonCircuits) {
  // Three parts outnumber the two signal pins, so the height is 56 + 64 × 3 = 248 and the ground
  // rail ends 24 above that, at 224.
  expectContains(schematicOf(lessonCircuitModel("button")),
                 {R"(viewBox="0 0 460 248")",
                  // DIN and DOUT rows with their labels; GND in use, VCC not
                  R"(<circle cx="60" cy="56" r="4" fill="#fcd34d"/>)",
                  R"(font-weight="bold">Pin 2</text><circle cx="60" cy="56")",
                  R"(font-weight="bold">Pin 8</text><circle cx="60" cy="120")",
                  R"(<line x1="436" y1="36" x2="436" y2="224" stroke="#3b82f6" stroke-width="3"/>)",
                  // btn1 at (204, 56), r1 at (204, 120), led1 at depth 2 at (308, 120)
                  R"(<rect x="165" y="39" width="78")", R"(>btn1</text>)",
                  R"(<rect x="165" y="103" width="78")", R"(<rect x="269" y="103" width="78")",
                  // the first net: a zero-length trunk at 132 and its two stubs
                  R"(<line x1="132" y1="56" x2="132" y2="56" stroke="#8b5cf6" stroke-width="2.5"/>)"
                  R"(<path d="M60,56 H132" fill="none" stroke="#8b5cf6" stroke-width="2.5"/>)"
                  R"(<path d="M204,56 H132" fill="none")",
                  // the button's ground net: trunk at 320, ground endpoint at (436, 128)
                  R"(<line x1="320" y1="56" x2="320" y2="128" stroke="#1f2937")",
                  R"(<path d="M436,128 H320")"},
                 "button");
  // The circuit does not use VCC, so neither the supply rail nor its label may appear.
  EXPECT_EQ(schematicOf(lessonCircuitModel("button")).find(">5V<"), std::string::npos);

  // Four parts make the height 312. Ids stand 21 above their centres, so y 35, 77 and 99 prove
  // centres at 56, 98 and 120.
  expectContains(
      schematicOf(lessonCircuitModel("nightlight")),
      {R"(viewBox="0 0 460 312")", R"(font-weight="bold">A0</text><circle cx="60" cy="56")",
       R"(font-weight="bold">Pin 9 ~</text><circle cx="60" cy="120")",
       R"(<line x1="60" y1="30" x2="436" y2="30" stroke="#f87171" stroke-width="2.5"/>)",
       R"(<text x="54" y="34" text-anchor="end" fill="#fca5a5" font-size="10">5V</text>)",
       // ldr1 and r1 share depth 1 and row 56: r1 moves down to 98, over r2 at 120
       R"(<text x="204" y="35" text-anchor="middle" fill="#7a6c4f" font-size="8">ldr1</text>)",
       R"(<text x="204" y="77" text-anchor="middle" fill="#7a6c4f" font-size="8">r1</text>)",
       R"(<text x="204" y="99" text-anchor="middle" fill="#7a6c4f" font-size="8">r2</text>)",
       R"(fill="#fde68a" stroke="#ef4444")"},
      "nightlight");
}

TEST(RenderSchematic, PlacesPartsByTheirDistanceFromThePins) {
  // A chain of four parts from DOUT: the fourth sits at depth 4, x 516, beyond the view box.
  const Json chain = Json::parse(R"({"parts": [
      {"id": "r1", "kind": "resistor"}, {"id": "r2", "kind": "resistor"},
      {"id": "r3", "kind": "resistor"}, {"id": "r4", "kind": "resistor"}],
    "nets": [{"endpoints": [{"pin": "DOUT"}, {"part": "r1", "terminal": "a"}]},
             {"endpoints": [{"part": "r3", "terminal": "b"}, {"part": "r4", "terminal": "a"}]},
             {"endpoints": [{"part": "r2", "terminal": "b"}, {"part": "r3", "terminal": "a"}]},
             {"endpoints": [{"part": "r1", "terminal": "b"}, {"part": "r2", "terminal": "a"}]}]})");
  // The nets are listed out of order, with r3–r4 before r2–r3, so only a walk by distance gives x
  // 308, 412 and 516. Every part inherits the row of DOUT at 56, which puts all the ids at y 35.
  expectContains(
      schematicOf(chain),
      {R"(<text x="308" y="35" text-anchor="middle" fill="#7a6c4f" font-size="8">r2</text>)",
       R"(<text x="412" y="35" text-anchor="middle" fill="#7a6c4f" font-size="8">r3</text>)",
       R"(<text x="516" y="35" text-anchor="middle" fill="#7a6c4f" font-size="8">r4</text>)"},
      "chain");

  // A buzzer wired only between the rails: depth 1, first free row below the signal pins. Two
  // parts joined only by a ground net are neighbours.
  const Json rails = Json::parse(R"({"parts": [
      {"id": "r1", "kind": "resistor"}, {"id": "bz1", "kind": "buzzer"}, {"id": "c1", "kind": "capacitor"}],
    "nets": [{"endpoints": [{"pin": "DOUT"}, {"part": "r1", "terminal": "a"}]},
             {"endpoints": [{"pin": "VCC"}, {"part": "bz1", "terminal": "pos"}]},
             {"endpoints": [{"part": "bz1", "terminal": "neg"}, {"pin": "GND"}]},
             {"endpoints": [{"part": "r1", "terminal": "b"}, {"pin": "GND"}, {"part": "c1", "terminal": "neg"}]}]})");
  // No signal pin leads to bz1, so it takes the row at 56 + 64 = 120 and its id stands at 99. c1
  // is reached through r1's ground net and gets depth 2 in r1's row. The trunk at 320 belongs to
  // the buzzer's ground net, the mean of 204 and 436; the net with three endpoints has its trunk
  // at 316.
  expectContains(
      schematicOf(rails),
      {R"(font-size="8">r1</text>)",
       R"(<text x="204" y="99" text-anchor="middle" fill="#7a6c4f" font-size="8">bz1</text>)",
       R"(<text x="308" y="35" text-anchor="middle" fill="#7a6c4f" font-size="8">c1</text>)",
       // the supply rail's left end and the ground rail just below the one pin row
       R"(<path d="M60,30 H132")", R"(<path d="M436,64 H320")"},
      "rails");
}

TEST(RenderSchematic, LabelsPartsByKindAndValue) {
  const Json model = Json::parse(R"({"parts": [
      {"id": "r1", "kind": "resistor", "value": "220Ω"}, {"id": "r2", "kind": "resistor"},
      {"id": "btn1", "kind": "pushbutton", "value": "6mm"}, {"id": "m1", "kind": "motor"},
      {"id": "r3", "kind": "resistor", "value": 220}, {"id": "x", "value": "5V"},
      {"id": "a<b", "kind": "led", "value": ""}],
    "nets": []})");
  // The leading ">" and the closing tag make each piece match a whole text, so ">220</text>" can
  // come only from the numeric value and not from "220Ω". Part x has no kind and shows its value
  // alone, the empty value of the LED adds no trailing space, and the id with "<" must come out
  // escaped.
  expectContains(schematicOf(model),
                 {">220Ω</text>", ">resistor</text>", ">button 6mm</text>", ">motor</text>",
                  ">220</text>", ">5V</text>", ">LED</text>", ">a&lt;b</text>"},
                 "labels");
}

TEST(NetColors, FollowTheRoleThenTheSupplyPin) {
  // The net is kept as JSON text so that a failing case can print it as written.
  struct Case {
    const char* net;
    const char* schematic;
    const char* breadboard;
  };
  // A known role wins over the pins, so "gnd" on VCC keeps the ground colour; without a role, a
  // VCC endpoint gives the supply colour. Roles are case sensitive, so "GND" counts as unknown.
  // Unknown roles, a role that is not text and a net that is not a record reach the fallback, the
  // one place where the two views differ.
  const Case cases[] = {
      {R"({"role": "gnd", "endpoints": [{"pin": "VCC"}]})", "#1f2937", "#1f2937"},
      {R"({"role": "vcc", "endpoints": [{"pin": "GND"}]})", "#f87171", "#f87171"},
      {R"({"role": "pwm"})", "#8b5cf6", "#8b5cf6"},
      {R"({"role": "sense"})", "#22d3ee", "#22d3ee"},
      {R"({"role": "signal", "endpoints": [{"pin": "VCC"}, {"pin": "GND"}]})", "#22c55e",
       "#22c55e"},
      {R"({"endpoints": [{"part": "r1"}, {"pin": "VCC"}]})", "#f87171", "#f87171"},
      {R"({"role": "anode", "endpoints": [{"pin": "DOUT"}]})", "#8b5cf6", "#f97316"},
      {R"({"role": "GND", "endpoints": 5})", "#8b5cf6", "#f97316"},
      {R"({"role": 1})", "#8b5cf6", "#f97316"},
      {R"("not a net")", "#8b5cf6", "#f97316"},
  };
  for (const Case& c : cases) {
    // The colour is a string_view, so this compares characters and not pointers.
    EXPECT_EQ(schematicNetColor(Json::parse(c.net)), c.schematic) << c.net;
    EXPECT_EQ(breadboardNetColor(Json::parse(c.net)), c.breadboard) << c.net;
  }
}

}  // namespace
}  // namespace voltwise
