/*
 * Runs checkSketchPins on short sketches against small circuits and compares whole hints: kind,
 * line and text. The table covers wiring, pull-ups, analog, PWM and input-only pins on two boards
 * and in two languages, with rows that must stay silent beside those that must speak. Two more
 * tests look for false alarms: one runs the lessons' own code on their own circuits, the other
 * feeds in circuit values of the wrong shape.
 */
#include "help/pin_check.h"

#include <gtest/gtest.h>

#include "circuit/lessons.h"
#include "help/testing/fixtures.h"

namespace voltwise {
namespace {

using testing::circuit;
using testing::part;

// An LED behind a resistor on DOUT; a button from DIN to GND; a buzzer on DOUT.
const Json kLedOnDout = circuit({"DOUT r1.a", "r1.b led1.anode", "led1.cathode GND"},
                                {part("r1", "resistor", "220Ω"), part("led1", "led")});
// DIN is pin 2 on the Mega and pin 4 on the ESP32, so the sketch in a row has to use the number of
// that row's board.
const Json kButtonToGround = circuit({"DIN btn1.a", "btn1.b GND"}, {part("btn1", "pushbutton")});
// With the button open nothing holds the pin LOW, so this wiring calls for a pull-down, where the
// one above calls for a pull-up.
const Json kButtonToSupply = circuit({"DIN btn1.a", "btn1.b VCC"}, {part("btn1", "pushbutton")});
// The resistor sits on the same net as the button's pin side and leads to VCC. That holds the pin
// HIGH while the button is open, so a bare digitalRead gives no hint.
const Json kButtonWithPullUp =
    circuit({"DIN btn1.a r1.a", "btn1.b GND", "r1.b VCC"},
            {part("btn1", "pushbutton"), part("r1", "resistor", "10kΩ")});
// Has no LED, so the search for a part to point to must go past the LED, which it tries first, and
// reach the buzzer.
const Json kBuzzerOnDout = circuit({"DOUT bz1.pos", "bz1.neg GND"}, {part("bz1", "buzzer")});

// `circuit` is a pointer so that rows can share the constants above or have no circuit at all.
// What it points to must live as long as the table, which holds for those constants and is
// required of the lesson models too.
struct Case {
  const char* name;
  const char* board;
  const Json* circuit;  // nullptr: no circuit
  const char* lang;
  const char* code;
  // The complete list in its expected order. Hint's defaulted == compares each field, so a right
  // text on a wrong line still fails.
  std::vector<Hint> hints;
};

const Case kCases[] = {
    {"the code lights a pin nothing is wired to",
     "mega",
     &kLedOnDout,
     "en",
     "void setup() {\n  pinMode(9, OUTPUT);\n}\nvoid loop() {\n  digitalWrite(9, HIGH);\n}\n",
     {{"outputNotWired", 2,
       "Your code lights pin 9, but nothing is wired to pin 9 — the LED is on pin 8."}}},
    {"the same in Chinese",
     "mega",
     &kLedOnDout,
     "zh",
     "void loop() { digitalWrite(9, HIGH); }",
     {{"outputNotWired", 1,
       "你的代码点亮的是 9 号引脚,可是 9 号引脚上什么都没接 —— LED 接在 8 号引脚上。"}}},
    {"on the ESP32 the LED is on GPIO 18",
     "esp32",
     &kLedOnDout,
     "en",
     "#define LED 19\nvoid loop() { digitalWrite(LED, HIGH); }",
     {{"outputNotWired", 2,
       "Your code lights pin 19, but nothing is wired to pin 19 — the LED is on pin 18."}}},
    {"no part to point to when the code also drives the LED's pin",
     "mega",
     &kLedOnDout,
     "en",
     "void loop() { digitalWrite(8, HIGH); digitalWrite(7, HIGH); }",
     {{"outputNotWired", 1, "Your code lights pin 7, but nothing is wired to pin 7."}}},
    {"a sound on a pin nothing is wired to",
     "mega",
     &kBuzzerOnDout,
     "en",
     "void loop() { tone(9, 440); }",
     {{"outputNotWired", 1,
       "Your code plays a sound on pin 9, but nothing is wired to pin 9 — the buzzer is on pin "
       "8."}}},
    {"the board's own LED needs no wiring",
     "mega",
     nullptr,
     "en",
     "void loop() { digitalWrite(LED_BUILTIN, HIGH); digitalWrite(13, LOW); "
     "digitalWrite(LED_BUILTIN, !digitalRead(LED_BUILTIN)); }",
     {}},
    {"the ESP32's own LED is GPIO 2",
     "esp32",
     nullptr,
     "en",
     "void loop() { digitalWrite(2, 1); }",
     {}},
    {"a pin the code picks at run time is left alone",
     "mega",
     &kLedOnDout,
     "en",
     "void loop() { for (int p = 2; p < 6; p++) digitalWrite(p, HIGH); }",
     {}},
    {"every kind of call with a pin the code picks at run time",
     "esp32",
     nullptr,
     "en",
     "int p = 0;\nvoid loop() { p++; pinMode(p, OUTPUT); digitalWrite(p, 1); digitalRead(p); "
     "analogWrite(p, 1); analogRead(p); tone(p, 440); noTone(p); pinMode(p, INPUT); }",
     {}},
    {"reading a pin nothing is wired to",
     "mega",
     &kButtonToGround,
     "en",
     "void setup() { pinMode(3, INPUT_PULLUP); }",
     {{"inputNotWired", 1,
       "Your code reads pin 3, but nothing is wired to pin 3 — the button is on pin 2."}}},
    {"an analog read of a pin nothing is wired to",
     "mega",
     &lessonCircuitModel("nightlight"),
     "zh",
     "void loop() { analogRead(A1); analogWrite(9, 1); }",
     {{"inputNotWired", 1,
       "你的代码在读 A1 引脚,可是 A1 引脚上什么都没接 —— 光敏电阻接在 A0 引脚上。"}}},
    {"a button to GND without a pull-up",
     "mega",
     &kButtonToGround,
     "en",
     "void setup() { pinMode(2, INPUT); }\nvoid loop() { if (digitalRead(2)) {} }",
     {{"needsPullUp", 2,
       "The button on pin 2 has no pull-up, so it can read random values — use INPUT_PULLUP in "
       "its pinMode."}}},
    {"a button to the supply without a pull-down",
     "esp32",
     &kButtonToSupply,
     "zh",
     "void loop() { digitalRead(4); }",
     {{"needsPullDown", 1,
       "4 号引脚上的按钮没有下拉,会读到乱跳的值 —— 从 4 号引脚到 GND 加一个 10kΩ 电阻。"}}},
    {"INPUT_PULLUP makes the button safe",
     "mega",
     &kButtonToGround,
     "en",
     "const int b = 2;\nvoid setup() { pinMode(b, INPUT_PULLUP); }\nvoid loop() { digitalRead(b); "
     "}",
     {}},
    {"a pull-up resistor makes the button safe",
     "mega",
     &kButtonWithPullUp,
     "en",
     "void loop() { digitalRead(2); }",
     {}},
    {"a pinMode of an unknown pin may be the pull-up",
     "mega",
     &kButtonToGround,
     "en",
     "void setup() { pinMode(pick(), INPUT_PULLUP); }\nvoid loop() { digitalRead(2); }",
     {}},
    {"analogRead of a pin that is not analog",
     "esp32",
     &kLedOnDout,
     "en",
     "void loop() { analogRead(18); }",
     {{"notAnalog", 1, "analogRead needs an analog pin, and pin 18 isn't one — try pin 34."}}},
    {"analogRead(0…15) reads A0…A15 on the Mega",
     "mega",
     &lessonCircuitModel("nightlight"),
     "en",
     "void loop() { analogRead(0); analogRead(54); analogRead(20); }",
     {{"notAnalog", 1, "analogRead needs an analog pin, and pin 20 isn't one — try pin A0."}}},
    {"analogWrite on a pin without PWM",
     "mega",
     &kLedOnDout,
     "en",
     "void loop() { analogWrite(22, 100); }",
     {{"noPwm", 1,
       "analogWrite needs a pin with PWM (a ~ next to its number), and pin 22 has none — try pin "
       "9."},
      {"outputNotWired", 1,
       "Your code lights pin 22, but nothing is wired to pin 22 — the LED is on pin 8."}}},
    {"an ESP32 input-only pin as an output",
     "esp32",
     &kLedOnDout,
     "en",
     "void setup() { pinMode(34, OUTPUT); }\nvoid loop() { digitalWrite(34, HIGH); }",
     {{"inputOnlyPin", 1,
       "On the ESP32, pin 34 can only listen (input) — it can't light or drive anything. Use pin "
       "18 instead."}}},
    {"the same pin and kind is told once, at its first line",
     "mega",
     &kLedOnDout,
     "en",
     "void setup() { pinMode(9, OUTPUT); }\nvoid loop() {\n  digitalWrite(9, 1);\n  analogWrite(9, "
     "1);\n}",
     {{"outputNotWired", 1,
       "Your code lights pin 9, but nothing is wired to pin 9 — the LED is on pin 8."}}},
    {"pins the board does not have are left alone",
     "esp32",
     &kLedOnDout,
     "en",
     "void loop() { digitalWrite(20, 1); digitalWrite(A1, 1); }",
     {}},
};

// A failure doesn't stop the loop, and the streamed name tells which row it belongs to.
TEST(CheckSketchPins, AnswersEveryCaseOfTheTable) {
  for (const Case& c : kCases)
    EXPECT_EQ(checkSketchPins(c.code, c.circuit, boardById(c.board), c.lang), c.hints) << c.name;
}

// Each hint's text, for readable failures.
std::vector<std::string> texts(const std::vector<Hint>& hints) {
  std::vector<std::string> out;
  for (const Hint& hint : hints) out.push_back(hint.text);
  return out;
}

// A lesson's code and circuit must agree on each board the lesson is offered for, so a hint here
// means that the lesson or the check has to change. Comparing with an empty list of texts, not
// calling empty(), makes a failure print the unwanted hints.
TEST(CheckSketchPins, FindsNothingInAnyLessonOnAnyBoard) {
  for (const BoardProfile& board : boardProfiles()) {
    for (const Lesson& lesson : lessonsForBoard(board)) {
      EXPECT_EQ(texts(checkSketchPins(lesson.code.en, lesson.circuitModel, board, "en")),
                std::vector<std::string>{})
          << board.id << " " << lesson.id;
      // The Chinese code is a sketch of its own, so a pin changed in one language only would go
      // unnoticed if just the English one were checked.
      EXPECT_EQ(texts(checkSketchPins(lesson.code.zh, lesson.circuitModel, board, "zh")),
                std::vector<std::string>{})
          << board.id << " " << lesson.id;
    }
  }
}

// Each value parses as JSON but has the wrong shape somewhere: no object at all, `parts` as an
// object, `nets` as a string, a number for an id or a pin, an endpoint naming a part that isn't
// there. The checker must read past all of it without failing.
TEST(CheckSketchPins, ReadsAnyCircuitValue) {
  for (const char* text :
       {"null", "[]", "7", R"({"parts":{},"nets":"x"})",
        R"({"parts":[{"id":1}],"nets":[{"endpoints":[{"pin":9},{"part":"x"}]}]})"}) {
    const Json value = Json::parse(text);
    // Pin 13 is the Mega's built-in LED, which counts as wired whatever the circuit says. That is
    // why the right answer is an empty list for each value; another pin would give outputNotWired.
    EXPECT_EQ(
        checkSketchPins("void loop() { digitalWrite(13, 1); }", &value, boardById("mega"), "en"),
        std::vector<Hint>{})
        << text;
  }
}

}  // namespace
}  // namespace voltwise
