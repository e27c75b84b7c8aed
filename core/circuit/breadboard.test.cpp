/*
 * Renders small models and looks for exact SVG fragments in the result, so the expected numbers
 * double as worked examples of the layout. Most tests go through breadboardOf to get the text and
 * expectContains to search it. Fragments are searched for separately, so their order in the list
 * says nothing about their order in the picture; adjacent elements are checked by joining them
 * into one fragment. Coordinates are compared as text, down to the last digit.
 */
#include "circuit/breadboard.h"

#include <gtest/gtest.h>

#include "circuit/lessons.h"

namespace voltwise {
namespace {

// A refused model becomes a placeholder text, so the test fails on the missing fragments and does
// not throw.
std::string breadboardOf(const Json& model, const char* boardId = "mega") {
  return renderBreadboard(model, boardById(boardId)).value_or("(not drawn)");
}

void expectContains(const std::string& svg, std::initializer_list<std::string> pieces,
                    const std::string& what) {
  // Every piece is tried even after one is missing, so a single run reports all the gaps.
  for (const std::string& piece : pieces)
    EXPECT_NE(svg.find(piece), std::string::npos) << what << ": " << piece;
}

TEST(RenderBreadboard, WiresTheLessonCircuits) {
  // Three parts give slots of 113.33 and centres 136.67, 250 and 363.33. The button's box is 48
  // wide, so its left edge is 136.67 - 24 = 112.67. DIN at 70 and the button terminal at 136.67
  // average 103.33, which rounds to the trunk at 103.
  expectContains(
      breadboardOf(lessonCircuitModel("button")),
      {R"(<svg viewBox="0 0 460 278" font-family="monospace" width="100%" style="max-width:460px">)",
       R"(font-weight="bold">Pin 2</text><circle cx="70" cy="64" r="4" fill="#fcd34d"/>)",
       R"(font-weight="bold">Pin 8</text><circle cx="390" cy="64" r="4" fill="#fcd34d"/>)",
       // btn1, r1 and led1 in three equal slots
       R"(<rect x="112.66666666666666" y="160" width="48")",
       R"(<rect x="242.99999999999997" y="158" width="14")",
       R"(<circle cx="363.3333333333333" cy="174" r="11" fill="#fca5a5")",
       // DIN to the button's "a": trunk at 103, orange
       R"(<line x1="103" y1="64" x2="103" y2="130" stroke="#f97316" stroke-width="2.5"/>)"
       R"(<path d="M70,64 H103" fill="none" stroke="#f97316" stroke-width="2.5"/>)"
       R"(<path d="M136.66666666666666,130 H103" fill="none" stroke="#f97316" stroke-width="2.5"/>)",
       // the button's ground net: straight down to the rail, the rail point written all the same
       R"(<line x1="137" y1="218" x2="137" y2="242" stroke="#1f2937" stroke-width="2.5"/>)"
       R"(<path d="M136.66666666666666,218 H137" fill="none" stroke="#1f2937" stroke-width="2.5"/>)"
       R"(<path d="M137,242 H137")"},
      "button");

  // Two parts stand at 165 and 335. PWM at 70 and the resistor at 165 average 117.5, which must
  // round up to 118; the resistor and the LED average exactly 250. The LED's ground net has one
  // point besides the rail, so its trunk stays at 335.
  expectContains(breadboardOf(lessonCircuitModel("fade")),
                 {R"(font-weight="bold">Pin 9 ~</text><circle cx="70" cy="64")",
                  R"(<rect x="158" y="158" width="14")", R"(<circle cx="335" cy="174")",
                  R"(<line x1="118" y1="64" x2="118" y2="130" stroke="#8b5cf6")",
                  R"(<line x1="250" y1="130" x2="250" y2="218" stroke="#f97316")",
                  R"(<line x1="335" y1="218" x2="335" y2="242" stroke="#1f2937")"},
                 "fade");
}

// Row n of the table holds the dot positions for n pins. The long decimals are what the double
// arithmetic of pinX prints, so rearranging that formula can change them.
TEST(RenderBreadboard, SpreadsSignalPinsAlongTheStrip) {
  const char* pins[] = {"LED", "DOUT", "DIN", "PWM"};
  const std::vector<std::vector<const char*>> expected = {
      {"70"},
      {"70", "390"},
      {"70", "230", "390"},
      {"70", "176.66666666666669", "283.33333333333337", "390"}};
  for (size_t count = 1; count <= 4; ++count) {
    Json model = Json::parse(R"({"parts": [{"id": "r1", "kind": "resistor"}], "nets": []})");
    // Each pin gets a net of its own to the same terminal. The names must differ, because a pin
    // that appears twice takes only one place on the strip.
    for (size_t k = 0; k < count; ++k)
      model["nets"].push_back(
          {{"endpoints", {{{"pin", pins[k]}}, {{"part", "r1"}, {"terminal", "a"}}}}});
    std::string svg = breadboardOf(model);
    for (const char* x : expected[count - 1])
      expectContains(svg, {std::string(R"(<circle cx=")") + x + R"(" cy="64")"},
                     std::to_string(count));
  }
}

TEST(RenderBreadboard, NarrowsTheSlotsAsPartsAreAdded) {
  // Six parts: slots 56.666666666666664 wide. From eight parts on the 48-wide boxes overlap.
  Json model = Json::parse(R"({"parts": [], "nets": []})");
  for (int i = 0; i < 6; ++i)
    model["parts"].push_back({{"id", "c" + std::to_string(i)}, {"kind", "capacitor"}});
  std::string svg = breadboardOf(model);
  // The first centre is 80 + 56.67 / 2 = 108.33 and each next one lies 56.67 further on. The y of
  // 178 picks out the box labels, as the ids are written at 232.
  for (const char* x : {"108.33333333333333", "165", "221.66666666666666", "278.3333333333333",
                        "334.99999999999994", "391.66666666666663"})
    expectContains(svg, {std::string(R"(<text x=")") + x + R"(" y="178")"}, x);
  expectContains(svg, {R"(viewBox="0 0 460 278")"}, "size");
}

TEST(RenderBreadboard, PutsTerminalsInTheirRows) {
  // A potentiometer alone sits at 250: t1 above at 236, the wiper below, t2 above at 264, and a
  // terminal it does not have above at 222. Each terminal has a net of its own to a signal pin.
  const Json pot = Json::parse(R"({"parts": [{"id": "pot1", "kind": "potentiometer"}], "nets": [
      {"endpoints": [{"part": "pot1", "terminal": "t1"}, {"pin": "DIN"}]},
      {"endpoints": [{"part": "pot1", "terminal": "wiper"}, {"pin": "ADC"}]},
      {"endpoints": [{"part": "pot1", "terminal": "t2"}, {"pin": "PWM"}]},
      {"endpoints": [{"part": "pot1", "terminal": "t3"}, {"pin": "GND"}]},
      {"endpoints": [{"pin": "VCC"}, {"pin": "GND"}]}]})");
  // The path fragments stop after "H", so they fix the terminal's place and leave the trunk open.
  // The unknown t3 has index -1, hence 250 - 2 * 14 = 222, and its net runs from there straight
  // down to the ground rail.
  expectContains(breadboardOf(pot),
                 {R"(<path d="M236,130 H)", R"(<path d="M250,218 H)", R"(<path d="M264,130 H)",
                  R"(<line x1="222" y1="130" x2="222" y2="242")",
                  // a net of the two rails only: trunk in the middle from rail to rail
                  R"(<line x1="230" y1="100" x2="230" y2="242" stroke="#22c55e")"},
                 "potentiometer");

  // Two-terminal parts: the first terminal above, anything else below; an unknown kind has no
  // terminals and a missing part stands at 230, both on the lower row.
  const Json odd = Json::parse(
      R"({"parts": [{"id": "r1", "kind": "resistor"}, {"id": "m1", "kind": "motor", "value": "3V"}], "nets": [
      {"endpoints": [{"part": "r1", "terminal": "a"}, {"part": "r1", "terminal": "c"}]},
      {"endpoints": [{"part": "m1", "terminal": "a"}, {"part": "r9", "terminal": "a"}]}]})");
  // The resistor stands at 165 and the motor at 335. The motor and the missing part at 230 average
  // 282.5, which rounds up to 283. Both points lie in the lower row, so the trunk is a line of no
  // length, yet it is still written.
  expectContains(breadboardOf(odd),
                 {R"(<line x1="165" y1="130" x2="165" y2="218")",
                  R"(<line x1="283" y1="218" x2="283" y2="218")", R"(<path d="M230,218 H283")",
                  R"(font-weight="bold">motor 3V</text>)"},
                 "odd");
}

TEST(RenderBreadboard, DrawsEachKind) {
  const Json model = Json::parse(R"({"parts": [
      {"id": "led1", "kind": "led", "color": "green"}, {"id": "r1", "kind": "resistor", "value": "10kΩ"},
      {"id": "r2", "kind": "resistor"}, {"id": "bz1", "kind": "buzzer", "value": "5V"},
      {"id": "q&1", "kind": "npn"}], "nets": []})");
  // Five parts have slots of 68 and centres 114, 182, 250, 318 and 386. The first resistor's body
  // starts at 182 - 7 = 175, and the second one's value text at 250 + 12 = 262 is present but
  // empty. The last id shows that model text is escaped on its way into the picture.
  expectContains(
      breadboardOf(model),
      {R"(<g><circle cx="114" cy="174" r="11" fill="#86efac" stroke="#ef4444" stroke-width="2"/>)"
       R"(<text x="101" y="134" fill="#ef4444" font-size="10" font-weight="bold">+</text>)"
       R"(<text x="114" y="232" text-anchor="middle" fill="#7a6c4f" font-size="8">led1</text></g>)",
       R"(<g><rect x="175" y="158" width="14" height="32" rx="3" fill="#e6cfa6" stroke="#b89b6a"/>)"
       R"(<line x1="175" y1="165" x2="189" y2="165" stroke="#dc2626" stroke-width="2"/>)"
       R"(<line x1="175" y1="171" x2="189" y2="171" stroke="#dc2626" stroke-width="2"/>)"
       R"(<line x1="175" y1="177" x2="189" y2="177" stroke="#92400e" stroke-width="2"/>)"
       R"(<text x="194" y="174" fill="#7a6c4f" font-size="8">10kΩ</text></g>)",
       R"(<text x="262" y="174" fill="#7a6c4f" font-size="8"></text></g>)",
       R"(font-weight="bold">buzz 5V</text>)", R"(font-weight="bold">NPN</text>)",
       R"(font-size="8">q&amp;1</text>)"},
      "kinds");
}

}  // namespace
}  // namespace voltwise
