/*
 * Runs circuitSafetyHints over small hand-built circuits and compares the resulting texts, in
 * order, with what the child should read; a hint's kind and line are not compared. A second test
 * sweeps the lessons of each board profile and expects no hints, so a rule that fires on a
 * lesson's own wiring fails here. A third fixes how resistanceOhms reads a written value. Circuits
 * come from the shared fixtures: one string of space-separated endpoints per net, then the list of
 * parts.
 */
#include "help/circuit_safety.h"

#include <gtest/gtest.h>

#include "circuit/lessons.h"
#include "help/testing/fixtures.h"

namespace voltwise {
namespace {

using testing::circuit;
using testing::part;

// One row of the table. `board` is an id for boardById, and `texts` is the complete list expected,
// so a row fails on an extra hint as well as on a missing one; an empty list demands silence.
struct Case {
  const char* name;
  const char* board;
  const char* lang;
  // Held by value: the row owns its circuit, and the test passes its address to the checker.
  Json model;
  std::vector<std::string> texts;
};

// A function-local static, so the circuits are built on the first call and later calls return the
// same rows.
const std::vector<Case>& cases() {
  // The pin numbers in the texts come from the board, not the circuit: on the Mega DOUT is 8, PWM
  // 9 and LED 13, while on the ESP32 DOUT and PWM are both 18 and DIN is 4. The 0.05k resistor is
  // 50 Ω, under the limit of 100 Ω, and its hint quotes the value as the circuit writes it.
  static const std::vector<Case> table = {
      {"an LED straight from a pin to GND",
       "mega",
       "en",
       circuit({"DOUT led1.anode", "led1.cathode GND"}, {part("led1", "led")}),
       {"The LED led1 has no resistor in series — add a 220Ω resistor, or it can burn out."}},
      {"the same in Chinese",
       "esp32",
       "zh",
       circuit({"DOUT led1.anode", "led1.cathode GND"}, {part("led1", "led")}),
       {"LED led1 没有串联电阻 —— 加一个 220Ω 电阻,不然它会烧坏。"}},
      {"a resistor on the cathode side is in series too",
       "mega",
       "en",
       circuit({"PWM led1.anode", "led1.cathode r1.a", "r1.b GND"},
               {part("led1", "led"), part("r1", "resistor", "330Ω")}),
       {}},
      {"an LED wired on one side only is not lit at all",
       "mega",
       "en",
       circuit({"DOUT led1.anode"}, {part("led1", "led")}),
       {}},
      {"a resistor under 100 Ω before an LED on 5 V",
       "mega",
       "en",
       circuit({"DOUT r1.a", "r1.b led1.anode", "led1.cathode GND"},
               {part("r1", "resistor", "47Ω"), part("led1", "led")}),
       {"The resistor r1 (47Ω) is too small for an LED on 5V — use 220Ω or more so the LED "
        "doesn't burn out."}},
      {"the same from the 5V supply, in Chinese",
       "mega",
       "zh",
       circuit({"VCC led1.anode", "led1.cathode r1.a", "r1.b GND"},
               {part("r1", "resistor", "0.05k"), part("led1", "led")}),
       {"电阻 r1(0.05k)太小了,LED 接 5V 会烧坏 —— 换成 220Ω 或更大的。"}},
      {"a small resistor on a 3.3 V board is no 5 V hint",
       "esp32",
       "en",
       circuit({"DOUT r1.a", "r1.b led1.anode", "led1.cathode GND"},
               {part("r1", "resistor", "47Ω"), part("led1", "led")}),
       {}},
      {"a resistor whose value cannot be read is left alone",
       "mega",
       "en",
       circuit({"DOUT r1.a", "r1.b led1.anode", "led1.cathode GND"},
               {part("r1", "resistor", "small"), part("led1", "led")}),
       {}},
      {"an output pin straight to GND",
       "mega",
       "en",
       circuit({"DOUT GND"}, {}),
       {"Pin 8 is wired straight to GND — that can hurt the board. Put a part in between, like an "
        "LED with a resistor."}},
      {"an output pin straight to the 3V3 supply",
       "esp32",
       "zh",
       circuit({"PWM VCC"}, {}),
       {"18 号引脚直接连到了 3V3 —— 这样会伤到板子。中间要接个元件,比如 LED 加电阻。"}},
      {"an input pin on GND is no short", "mega", "en", circuit({"DIN GND"}, {}), {}},
      {"two nets that share an endpoint are one wire",
       "mega",
       "en",
       circuit({"DOUT r1.a", "r1.a PWM"}, {part("r1", "resistor", "1k")}),
       {"Pin 8 and pin 9 are wired together — two outputs on one wire can fight and hurt the "
        "board. Give each one its own wire."}},
      {"DOUT and PWM are one pin on the ESP32",
       "esp32",
       "en",
       circuit({"DOUT PWM r1.a", "r1.b GND"}, {part("r1", "resistor", "1k")}),
       {}},
      {"a 5 V wire on an ESP32 pin",
       "esp32",
       "en",
       circuit({"role=5v DIN btn1.a", "btn1.b GND"}, {part("btn1", "pushbutton")}),
       {"Pin 4 is on a 5V wire, but ESP32 pins only take 3.3V — that can break the board. Use 3V3 "
        "instead."}},
      {"a 5 V wire is fine on the Mega",
       "mega",
       "en",
       circuit({"role=5v DIN btn1.a", "btn1.b GND"}, {part("btn1", "pushbutton")}),
       {}},
      {"every finding in its order",
       "mega",
       "en",
       circuit({"DOUT PWM led1.anode", "led1.cathode GND", "LED GND"}, {part("led1", "led")}),
       {"The LED led1 has no resistor in series — add a 220Ω resistor, or it can burn out.",
        "Pin 8 and pin 9 are wired together — two outputs on one wire can fight and hurt the "
        "board. Give each one its own wire.",
        "Pin 13 is wired straight to GND — that can hurt the board. Put a part in between, like an "
        "LED with a resistor."}},
  };
  return table;
}

// Keeps the order of the hints, so comparing the texts also checks the order of the findings.
std::vector<std::string> texts(const std::vector<Hint>& hints) {
  std::vector<std::string> out;
  for (const Hint& hint : hints) out.push_back(hint.text);
  return out;
}

TEST(CircuitSafetyHints, AnswersEveryCaseOfTheTable) {
  // All rows share one EXPECT_EQ, so the streamed name is what identifies a failing row. The loop
  // goes on after a failure, and one run reports each bad row.
  for (const Case& c : cases())
    EXPECT_EQ(texts(circuitSafetyHints(&c.model, boardById(c.board), c.lang)), c.texts) << c.name;
}

// Guards against false alarms. The board matters as well as the wiring: the same small resistor
// before an LED gives a hint on a 5 V board and none on a 3.3 V one.
TEST(CircuitSafetyHints, FindsNothingInAnyLessonOnAnyBoard) {
  for (const BoardProfile& board : boardProfiles()) {
    for (const Lesson& lesson : lessonsForBoard(board)) {
      EXPECT_EQ(texts(circuitSafetyHints(lesson.circuitModel, board, "en")),
                std::vector<std::string>{})
          << board.id << " " << lesson.id;
    }
  }
  EXPECT_TRUE(circuitSafetyHints(nullptr, boardById("mega"), "en").empty());
}

// A letter can stand for the decimal point: 4k7 is 4.7 thousands, so 4700, and 4R7 is 4.7, while
// the R in 100R only ends the number. A unit without digits, a second point, a point combined with
// such a letter (4.7k7) and a doubled multiplier all give nullopt.
TEST(ResistanceOhms, ReadsTheWaysAValueIsWritten) {
  const std::pair<const char*, std::optional<double>> kValues[] = {{"220Ω", 220},
                                                                   {"220", 220},
                                                                   {" 47 ohm ", 47},
                                                                   {"4.7kΩ", 4700},
                                                                   {"4k7", 4700},
                                                                   {"1M", 1e6},
                                                                   {"4R7", 4.7},
                                                                   {"100R", 100},
                                                                   {"10k", 10000},
                                                                   {"", std::nullopt},
                                                                   {"k", std::nullopt},
                                                                   {"1.2.3", std::nullopt},
                                                                   {"4.7k7", std::nullopt},
                                                                   {"ten", std::nullopt},
                                                                   {"10kk", std::nullopt}};
  // The doubles are compared exactly, without a tolerance, and an unreadable value must give
  // nullopt, not 0.
  for (const auto& [text, ohms] : kValues) EXPECT_EQ(resistanceOhms(text), ohms) << text;
}

}  // namespace
}  // namespace voltwise
