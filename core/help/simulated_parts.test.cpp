/*
 * Checks which parts simulatedParts finds in a circuit, with the pin and the active level of each.
 * The first test runs the Mega's built-in lessons, the second runs small hand-wired circuits, and
 * the third gives input that is no usable circuit. Lists are compared whole and in order, so an
 * extra, missing or reordered part fails. The board's own LED leads every expected list.
 */
#include "help/simulated_parts.h"

#include <gtest/gtest.h>

#include "circuit/lessons.h"
#include "help/testing/fixtures.h"

namespace voltwise {

// GoogleTest finds this by argument-dependent lookup, so it has to sit in voltwise beside
// SimulatedPart and not in the unnamed namespace below. Without it a failed comparison would print
// raw bytes.
inline void PrintTo(const SimulatedPart& part, std::ostream* out) {
  *out << part.kind << " " << part.id << " on " << part.pin << (part.activeHigh ? " high" : " low");
}

// Comparing two vectors calls this from inside std, which also finds it only through the namespace
// of SimulatedPart. A field added to the struct must be added here, or the tests will not notice a
// difference in it.
inline bool operator==(const SimulatedPart& a, const SimulatedPart& b) {
  return a.id == b.id && a.kind == b.kind && a.pin == b.pin && a.activeHigh == b.activeHigh;
}

namespace {

using testing::circuit;
using testing::part;

const SimulatedPart kMegaLed = {"", "led", 13, true};

TEST(SimulatedParts, TheLessonsOnTheMega) {
  const BoardProfile& mega = boardById("mega");
  // One list per lesson, in the order lessonsForBoard returns them. The button is false because
  // its other side reaches GND, the light sensor true because its other side reaches VCC. 54 is A0
  // in the Mega core's numbering.
  const std::vector<std::vector<SimulatedPart>> expected = {
      {kMegaLed},
      {kMegaLed, {"btn1", "pushbutton", 2, false}, {"led1", "led", 8, true}},
      {kMegaLed, {"led1", "led", 9, true}},
      {kMegaLed, {"ldr1", "photoresistor", 54, true}, {"led1", "led", 9, true}},
  };
  const std::vector<Lesson> lessons = lessonsForBoard(mega);
  // Must stop the test, not just report: with more lessons than lists, expected[i] would read past
  // the end.
  ASSERT_EQ(lessons.size(), expected.size());
  for (size_t i = 0; i < lessons.size(); ++i) {
    SCOPED_TRACE(lessons[i].id);
    EXPECT_EQ(simulatedParts(lessons[i].circuitModel, mega), expected[i]);
  }
}

TEST(SimulatedParts, HowEachPartIsWired) {
  struct Case {
    const char* name;
    Json model;
    std::vector<SimulatedPart> parts;  // after the board's LED
  };
  // In the first case the cathode's node has no pin, so the search crosses r1 to DOUT, pin 8; the
  // anode is on VCC, which gives false. In the pull-down case r1 also leads from the pin's side to
  // GND, but the supply is looked up from the button's other side, so VCC decides and the result
  // is true. The buzzer and capacitor are wired from a pin to GND like an LED, yet their kinds are
  // left out.
  const Case cases[] = {
      {"an LED from the supply into a pin lights while the pin is low",
       circuit({"VCC led1.anode", "led1.cathode r1.a", "r1.b DOUT"},
               {part("led1", "led"), part("r1", "resistor", "220Ω")}),
       {{"led1", "led", 8, false}}},
      {"an LED whose cathode is not grounded never lights",
       circuit({"DOUT led1.anode"}, {part("led1", "led")}),
       {}},
      {"a button to the supply with a pull-down drives its pin high",
       circuit({"VCC btn1.a", "btn1.b DIN", "DIN r1.a", "r1.b GND"},
               {part("btn1", "pushbutton"), part("r1", "resistor", "10kΩ")}),
       {{"btn1", "pushbutton", 2, true}}},
      {"a light sensor to ground reads lower in the light",
       circuit({"GND ldr1.a", "ldr1.b ADC", "ADC r1.a", "r1.b VCC"},
               {part("ldr1", "photoresistor"), part("r1", "resistor", "10kΩ")}),
       {{"ldr1", "photoresistor", 54, false}}},
      {"a light sensor on a pin that cannot read analog values is left out",
       circuit({"VCC ldr1.a", "ldr1.b DIN"}, {part("ldr1", "photoresistor")}),
       {}},
      {"a potentiometer turns up towards t2",
       circuit({"GND pot1.t1", "pot1.wiper ADC", "pot1.t2 VCC"}, {part("pot1", "potentiometer")}),
       {{"pot1", "potentiometer", 54, true}}},
      {"and down when its ends are swapped",
       circuit({"VCC pot1.t1", "pot1.wiper ADC", "pot1.t2 GND"}, {part("pot1", "potentiometer")}),
       {{"pot1", "potentiometer", 54, false}}},
      {"parts that do nothing on their own are not listed",
       circuit({"DOUT bz1.pos", "bz1.neg GND", "PWM c1.pos", "c1.neg GND"},
               {part("bz1", "buzzer"), part("c1", "capacitor")}),
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The LED goes in front here, so the cases list only what their own wiring adds.
    std::vector<SimulatedPart> expected = {kMegaLed};
    expected.insert(expected.end(), c.parts.begin(), c.parts.end());
    EXPECT_EQ(simulatedParts(&c.model, boardById("mega")), expected);
  }
}

TEST(SimulatedParts, AnythingElseIsTheBoardAlone) {
  // A JSON null, an array, and an object whose parts and nets have the wrong types: each must
  // count as an empty circuit and not throw.
  const Json odd[] = {nullptr, Json::array({1, 2}), Json{{"parts", "led1"}, {"nets", 3}}};
  for (const Json& model : odd) {
    SCOPED_TRACE(model.dump());
    EXPECT_EQ(simulatedParts(&model, boardById("mega")), std::vector{kMegaLed});
  }
  // A null pointer is a different case from the JSON null above. The ESP32 also shows that the
  // LED's pin follows the board: 2 here, 13 on the Mega.
  EXPECT_EQ(simulatedParts(nullptr, boardById("esp32")),
            (std::vector<SimulatedPart>{{"", "led", 2, true}}));
}

}  // namespace
}  // namespace voltwise
