/*
 * Checks the lesson list, circuit models, sketches, texts, drawings and JSON against literal
 * expected values for the "mega" and "esp32" boards. The table-driven tests loop over a local Case
 * list, fetch lessons through lessonOn where the stock boards will do, and pick a language through
 * inLanguage where the text is bilingual. The lists behind lessonOn are built on first use and
 * then only read, so the tests can run in whatever order. Tests that alter a board or compare
 * object identity call lessonsForBoard themselves. Expected text is matched exactly, so changing a
 * checked wording, space or coordinate in a lesson means changing it here too.
 */
#include "circuit/lessons.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "circuit/validator.h"

namespace voltwise {
namespace {

using Texts = std::vector<std::string>;

::testing::AssertionResult contains(const std::string& text, std::string_view part) {
  // The search is for a literal substring, case and spacing included. An empty part is found at
  // position 0 and therefore succeeds.
  if (text.find(part) != std::string::npos) return ::testing::AssertionSuccess();
  // A plain bool would print only "false"; this result prints the missing part and the whole text
  // searched.
  return ::testing::AssertionFailure() << "\"" << part << "\" is not in\n" << text;
}

// Returns a reference into one of two function-local static lists, so callers may keep it for the
// rest of the run. Each list is built once, on the first call.
const Lesson& lessonOn(const char* boardId, std::string_view lessonId) {
  static const std::vector<Lesson> mega = lessonsForBoard(boardById("mega"));
  static const std::vector<Lesson> esp32 = lessonsForBoard(boardById("esp32"));
  // Only "mega" selects the first list; every other board id reads the esp32 one, so a third board
  // needs its own list and branch here. Both operands of the conditional are lvalues of the same
  // type, so the loop walks the static vector itself. Looping over a copy would leave the returned
  // reference dangling.
  for (const Lesson& lesson : std::string_view(boardId) == "mega" ? mega : esp32)
    if (lesson.id == lessonId) return lesson;
  // A reference cannot say "not found", so a mistyped lesson id in a table throws, and GoogleTest
  // reports that as a failure of the running test.
  throw std::invalid_argument("no such lesson");
}

// Keeps list order and duplicates, so one comparison with the result catches a missing, extra or
// misplaced lesson.
std::vector<std::string> idsOf(const std::vector<Lesson>& lessons) {
  std::vector<std::string> ids;
  for (const Lesson& lesson : lessons) ids.push_back(lesson.id);
  return ids;
}

TEST(LessonsForBoard, FourLessonsInOrderOnBothBoards) {
  for (const char* board : {"mega", "esp32"}) {
    std::vector<Lesson> lessons = lessonsForBoard(boardById(board));
    EXPECT_EQ(idsOf(lessons), (Texts{"blink", "button", "fade", "nightlight"}));
    std::vector<std::string> stars, titles;
    for (const Lesson& lesson : lessons) {
      stars.push_back(lesson.stars);
      // Joining both languages into one string lets a single list comparison cover the wording,
      // the language and the order.
      titles.push_back(lesson.title.en + " / " + lesson.title.zh);
    }
    // One U+2605 per step: the first lesson has one star and the fourth has four.
    EXPECT_EQ(stars,
              (Texts{"\u2605", "\u2605\u2605", "\u2605\u2605\u2605", "\u2605\u2605\u2605\u2605"}));
    EXPECT_EQ(titles, (Texts{"Make the light blink / 让灯闪烁", "A button switch / 按钮开关",
                             "Breathing light / 呼吸灯", "Automatic night light / 自动小夜灯"}));
  }
}

// PWM support can be unknown at two levels: the board may have no features at all, or features
// with pwm unset. Both keep "fade"; only an explicit false removes it, leaving three lessons
// instead of four.
TEST(LessonsForBoard, FadeOnlyWhenPwmIsNotSwitchedOff) {
  struct Case {
    std::optional<BoardFeatures> features;
    std::vector<std::string> ids;
  };
  const std::vector<std::string> all = {"blink", "button", "fade", "nightlight"};
  for (const Case& c : {Case{BoardFeatures{.pwm = false}, {"blink", "button", "nightlight"}},
                        Case{BoardFeatures{.pwm = true}, all},
                        Case{BoardFeatures{.pwm = std::nullopt}, all}, Case{std::nullopt, all}}) {
    // The board is a separate object for each case, so the features set below do not carry over
    // into the next case.
    BoardProfile board = boardById("esp32");
    board.features = c.features;
    std::vector<Lesson> lessons = lessonsForBoard(board);
    EXPECT_EQ(idsOf(lessons), c.ids);
    // The night light keeps its own sketch heading even when it is the third lesson.
    EXPECT_TRUE(lessons.back().code.en.starts_with("// Lesson 4: Automatic night light\n"));
  }
}

// Compares addresses, not contents: two equal but separate models would fail. Callers that
// recognise a lesson's circuit by identity depend on this.
TEST(LessonsForBoard, ModelsAreOneSharedObject) {
  std::vector<Lesson> mega = lessonsForBoard(boardById("mega"));
  std::vector<Lesson> esp32 = lessonsForBoard(boardById("esp32"));
  std::vector<Lesson> again = lessonsForBoard(boardById("mega"));
  // ASSERT rather than EXPECT, because the loop indexes the esp32 list with positions taken from
  // the mega list and must not start if the lengths differ.
  ASSERT_EQ(mega.size(), esp32.size());
  for (size_t i = 0; i < mega.size(); ++i) {
    EXPECT_EQ(mega[i].circuitModel, &lessonCircuitModel(mega[i].id)) << mega[i].id;
    EXPECT_EQ(mega[i].circuitModel, esp32[i].circuitModel) << mega[i].id;
    EXPECT_EQ(mega[i].circuitModel, again[i].circuitModel) << mega[i].id;
  }
}

// Comparing the dump() text pins the order of the keys as well as their values; comparing Json
// objects built here would not show the expected order so plainly.
TEST(LessonCircuitModel, FieldsInModelOrder) {
  // "blink" has no parts or nets but still carries both empty arrays, and it has a meta object,
  // which "fade" lacks.
  EXPECT_EQ(
      lessonCircuitModel("blink").dump(),
      R"({"schemaVersion":1,"parts":[],"nets":[],"meta":{"title":"Blink","lessonId":"blink"}})");
  // The three nets form one series chain: PWM pin to r1.a, r1.b to the LED's anode, and cathode to
  // GND. Pins are named by role, not by number, so the same model fits the mega, which fades on
  // pin 9, and the esp32, which uses 18.
  EXPECT_EQ(
      lessonCircuitModel("fade").dump(),
      R"({"schemaVersion":1,"parts":[{"id":"r1","kind":"resistor","value":"220Ω"},)"
      R"({"id":"led1","kind":"led","color":"red"}],"nets":[)"
      R"({"id":"n_pwm","role":"pwm","endpoints":[{"pin":"PWM"},{"part":"r1","terminal":"a"}]},)"
      R"({"id":"n_r_led","role":"anode","endpoints":[{"part":"r1","terminal":"b"},)"
      R"({"part":"led1","terminal":"anode"}]},)"
      R"({"id":"n_led_gnd","role":"gnd","endpoints":[{"part":"led1","terminal":"cathode"},)"
      R"({"pin":"GND"}]}]})");
  // size() is unsigned, so the u suffix keeps the comparison from mixing signed and unsigned
  // values.
  EXPECT_EQ(lessonCircuitModel("button")["nets"].size(), 5u);
  // The sense net needs all three endpoints, since it is the middle of the voltage divider: the
  // photoresistor ends there, the fixed resistor begins there and the ADC reads there. Without the
  // pin endpoint the divider would be wired but never measured. The index also pins this net to
  // second place.
  EXPECT_EQ(lessonCircuitModel("nightlight")["nets"][1].dump(),
            R"({"id":"n_sense","role":"sense","endpoints":[{"part":"ldr1","terminal":"b"},)"
            R"({"part":"r1","terminal":"a"},{"pin":"ADC"}]})");
  // The LED is the fourth part, and it is yellow here where the one in "fade" is red.
  EXPECT_EQ(lessonCircuitModel("nightlight")["parts"][3].dump(),
            R"({"id":"led1","kind":"led","color":"yellow"})");
}

// Warnings must be empty too, so a model that is ok but draws a warning still fails. One board is
// enough because the models are the same objects on both, and the empty "blink" circuit has to
// pass like the rest.
TEST(LessonCircuitModel, EveryModelValidatesCleanly) {
  for (const Lesson& lesson : lessonsForBoard(boardById("mega"))) {
    ValidationResult result = validateCircuit(lesson.circuitModel);
    EXPECT_TRUE(result.ok) << lesson.id;
    EXPECT_EQ(result.errors, Texts{}) << lesson.id;
    EXPECT_EQ(result.warnings, Texts{}) << lesson.id;
  }
}

enum class Lang { En, Zh };

// Returns a reference to a member of the argument, so the LocalizedText must outlive the result.
// The callers pass texts of lessons held in the static lists of lessonOn.
const std::string& inLanguage(const LocalizedText& text, Lang lang) {
  return lang == Lang::En ? text.en : text.zh;
}

// Eight cases stand in for sixteen: each lesson appears once per board and once per language, with
// the pairing swapped, such as "blink" in English on the mega and in Chinese on the esp32. A wrong
// pin on either board or a wrong line in either language therefore still shows.
TEST(LessonCode, WholeSketches) {
  struct Case {
    const char* board;
    const char* lesson;
    Lang lang;
    // The raw string starts right after its opening parenthesis and closes on a line of its own,
    // so the expected sketch has no leading blank line and ends with exactly one newline.
    const char* code;
  };
  // Filling in a pin does not realign the trailing comments: with 2 in place of LED_BUILTIN they
  // stand closer to the code, and the expected text keeps that. The night light's range follows
  // the board, 0 to 1023 on the mega and 0 to 4095 on the esp32. The map call turns it round, so
  // on the esp32 a reading of 0 gives brightness 255 and 4095 gives 0.
  const Case cases[] = {
      {"mega", "blink", Lang::En, R"(// Lesson 1: Make the light blink
// Arduino Mega 2560 has a built-in LED (Pin 13).

void setup() {
  pinMode(LED_BUILTIN, OUTPUT);
}

void loop() {
  digitalWrite(LED_BUILTIN, HIGH); // light on
  delay(1000);                     // wait 1000 ms = 1 second
  digitalWrite(LED_BUILTIN, LOW);  // light off
  delay(1000);                     // wait 1 second
}
)"},
      {"esp32", "blink", Lang::Zh, R"(// 第 1 课:让灯闪烁
// ESP32 Dev Module 上有一颗内置 LED(GPIO 2)。

void setup() {
  pinMode(2, OUTPUT);
}

void loop() {
  digitalWrite(2, HIGH); // 灯亮
  delay(1000);                     // 等 1000 毫秒 = 1 秒
  digitalWrite(2, LOW);  // 灯灭
  delay(1000);                     // 等 1 秒
}
)"},
      {"esp32", "button", Lang::En, R"(// Lesson 2: A button switch
const int buttonPin = 4;   // the push button
const int ledPin    = 18;   // the LED

void setup() {
  pinMode(buttonPin, INPUT_PULLUP); // built-in pull-up; pressed = LOW
  pinMode(ledPin, OUTPUT);
}

void loop() {
  if (digitalRead(buttonPin) == LOW) { // button is pressed
    digitalWrite(ledPin, HIGH);        // light on
  } else {
    digitalWrite(ledPin, LOW);         // light off
  }
}
)"},
      {"mega", "button", Lang::Zh, R"(// 第 2 课:按钮开关
const int buttonPin = 2;   // 按钮
const int ledPin    = 8;   // LED

void setup() {
  pinMode(buttonPin, INPUT_PULLUP); // 内部上拉,按下时读到 LOW
  pinMode(ledPin, OUTPUT);
}

void loop() {
  if (digitalRead(buttonPin) == LOW) { // 按钮被按下
    digitalWrite(ledPin, HIGH);        // 灯亮
  } else {
    digitalWrite(ledPin, LOW);         // 灯灭
  }
}
)"},
      {"mega", "fade", Lang::En, R"(// Lesson 3: Breathing light (PWM)
const int ledPin = 9;   // a PWM-capable pin

void setup() {
  pinMode(ledPin, OUTPUT);
}

void loop() {
  for (int b = 0; b <= 255; b++) {  // dim to bright
    analogWrite(ledPin, b);
    delay(6);
  }
  for (int b = 255; b >= 0; b--) {  // bright to dim
    analogWrite(ledPin, b);
    delay(6);
  }
}
)"},
      {"esp32", "fade", Lang::Zh, R"(// 第 3 课:呼吸灯(PWM)
const int ledPin = 18;   // 一个支持 PWM 的引脚

void setup() {
  pinMode(ledPin, OUTPUT);
}

void loop() {
  for (int b = 0; b <= 255; b++) {  // 由暗变亮
    analogWrite(ledPin, b);
    delay(6);
  }
  for (int b = 255; b >= 0; b--) {  // 由亮变暗
    analogWrite(ledPin, b);
    delay(6);
  }
}
)"},
      {"esp32", "nightlight", Lang::En, R"(// Lesson 4: Automatic night light
const int sensorPin = 34;   // the light sensor
const int ledPin    = 18;   // LED on a PWM pin

void setup() {
  pinMode(ledPin, OUTPUT);
  Serial.begin(9600);       // open a line to the computer
}

void loop() {
  int light = analogRead(sensorPin);              // 0 (dark) .. 4095 (bright)
  int brightness = map(light, 0, 4095, 255, 0); // darker -> brighter LED
  analogWrite(ledPin, brightness);
  Serial.println(light);    // send the reading back
  delay(50);
}
)"},
      {"mega", "nightlight", Lang::Zh, R"(// 第 4 课:自动小夜灯
const int sensorPin = A0;   // 光敏电阻
const int ledPin    = 9;   // LED(接 PWM 引脚)

void setup() {
  pinMode(ledPin, OUTPUT);
  Serial.begin(9600);       // 打开和电脑的通信
}

void loop() {
  int light = analogRead(sensorPin);              // 0(暗) .. 1023(亮)
  int brightness = map(light, 0, 1023, 255, 0); // 越暗灯越亮
  analogWrite(ledPin, brightness);
  Serial.println(light);    // 把数值发回电脑
  delay(50);
}
)"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(inLanguage(lessonOn(c.board, c.lesson).code, c.lang), c.code)
        << c.board << " " << c.lesson;
}

// Samples the places where a board value enters a sentence, in both languages, rather than
// repeating every text in full.
TEST(LessonTexts, BoardValuesFilledIn) {
  struct Case {
    const char* board;
    const char* lesson;
    // A pointer to member lets one table cover different text fields; the loop applies it with .*
    // to the lesson it looked up.
    LocalizedText Lesson::*field;
    Lang lang;
    const char* text;
  };
  // The "parts" texts use a short board name, "Mega2560" or "ESP32", where the sketches print the
  // full one. The divider supply changes as well: 5V on the mega, 3V3 on the esp32.
  const Case cases[] = {
      {"mega", "blink", &Lesson::parts, Lang::En, "Needs: Mega2560 + USB cable (that's it)"},
      {"esp32", "blink", &Lesson::parts, Lang::Zh, "需要:ESP32 + USB 线(就这些)"},
      {"esp32", "button", &Lesson::intro, Lang::En,
       "Wire up a real LED and a push button: press to turn the light on, release to turn it "
       "off. GPIO 4, GPIO 18 and GND are all on the ESP32 board (see the diagram) — run jumper "
       "wires from there to the breadboard."},
      {"esp32", "button", &Lesson::intro, Lang::Zh,
       "接一颗 LED 和一个按钮:按下灯亮,松开灯灭。GPIO 4、GPIO 18 和 GND 都在 ESP32 "
       "板子上(见上图),用杜邦线从板子上引到面包板。"},
      {"mega", "fade", &Lesson::intro, Lang::En,
       "Make the LED slowly glow brighter and dimmer, like it's breathing. Connect the LED to "
       "Pin 9 ~ (a PWM pin)."},
      {"mega", "fade", &Lesson::intro, Lang::Zh,
       "让 LED 像呼吸一样慢慢变亮再变暗。把 LED 接到 Pin 9 ~(一个 PWM 引脚)。"},
      {"esp32", "nightlight", &Lesson::parts, Lang::En,
       "Needs: breadboard · photoresistor · 10kΩ resistor · LED · 220Ω resistor · jumper wires "
       "(divider runs off 3V3)"},
      {"mega", "nightlight", &Lesson::parts, Lang::Zh,
       "需要:面包板 · 光敏电阻 · 10kΩ 电阻 · LED · 220Ω 电阻 · 杜邦线(分压接 5V)"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(inLanguage(lessonOn(c.board, c.lesson).*c.field, c.lang), c.text)
        << c.board << " " << c.lesson;
}

// The look-alikes an editor or a translation tool slips in are caught by their bytes.
TEST(LessonTexts, PunctuationBytes) {
  // The expected characters are spelled as UTF-8 bytes, so the check does not depend on how an
  // editor shows or saves this source.
  const Lesson& blink = lessonOn("mega", "blink");
  // A hex escape takes in every hex digit that follows it, so the space after \x94 is also what
  // ends the escape.
  EXPECT_TRUE(contains(blink.intro.en, "program \xE2\x80\x94 no wiring"));  // U+2014
  EXPECT_TRUE(contains(blink.intro.en, "hit \xE2\x96\xB6 Run!"));           // U+25B6
  EXPECT_TRUE(contains(lessonOn("mega", "button").parts.en,
                       "breadboard \xC2\xB7 LED \xC2\xB7 220\xCE\xA9 resistor"));  // U+00B7, U+03A9
  EXPECT_EQ(lessonOn("mega", "nightlight").stars,
            "\xE2\x98\x85\xE2\x98\x85\xE2\x98\x85\xE2\x98\x85");
  // The first six bytes are the two characters, three bytes each; the comma after them is a single
  // ASCII byte, not the three-byte full-width one.
  EXPECT_TRUE(contains(blink.intro.zh, "\xE7\xA8\x8B\xE5\xBA\x8F,"));  // ASCII comma after 程序

  // Chinese texts use ASCII :,!() and only 、 and 。 as full-width punctuation.
  const char* fullWidth[] = {"\xEF\xBC\x9A", "\xEF\xBC\x8C", "\xEF\xBC\x81",
                             "\xEF\xBC\x88", "\xEF\xBC\x89", "\xEF\xBC\x9B"};  // ：，！（）；
  // Two boards, four lessons, four texts and six marks make 192 checks. Both boards are needed
  // because their names and pin labels are inserted into the Chinese texts too.
  for (const char* board : {"mega", "esp32"})
    for (const Lesson& lesson : lessonsForBoard(boardById(board)))
      for (const LocalizedText* text : {&lesson.title, &lesson.intro, &lesson.parts, &lesson.code})
        for (const char* mark : fullWidth) EXPECT_FALSE(contains(text->zh, mark)) << lesson.id;
}

// This drawing is compared whole, so an extra, missing or reordered element fails, while the
// others are checked by fragments. The last piece is an ordinary string literal because raw
// strings would leave the \x escapes as plain text.
TEST(LessonIllustrations, BlinkOnTheMega) {
  EXPECT_EQ(
      lessonOn("mega", "blink").circuit,
      R"svg(<svg viewBox="0 0 440 180" font-family="monospace" width="100%" style="max-width:440px">)svg"
      R"svg(<rect x="60" y="22" width="320" height="120" rx="14" fill="#0e3a52" stroke="#38bdf8" stroke-width="2"/>)svg"
      R"svg(<rect x="74" y="44" width="26" height="18" rx="3" fill="#0b2030" stroke="#1e3a5f"/>)svg"
      R"svg(<text x="87" y="80" text-anchor="middle" fill="#64748b" font-size="8">USB</text>)svg"
      R"svg(<text x="232" y="46" text-anchor="middle" fill="#7dd3fc" font-size="12" font-weight="bold">ARDUINO MEGA 2560</text>)svg"
      R"svg(<circle cx="300" cy="92" r="9" fill="#fde68a" stroke="#f59e0b" stroke-width="2"/>)svg"
      R"svg(<text x="300" y="74" text-anchor="middle" fill="#67e8f9" font-size="11" font-weight="bold">Pin 13</text>)svg"
      R"svg(<text x="300" y="120" text-anchor="middle" fill="#94a3b8" font-size="9">built-in LED</text>)svg"
      R"svg(<text x="220" y="166" text-anchor="middle" fill="#94a3b8" font-size="11">)svg"
      "It's on the board \xE2\x80\x94 no wiring needed \xE2\x9C\xA8</text></svg>");
}

// Fragments that span several elements also check that these follow each other directly: the PWM
// caption of "fade", for instance, must come right after the rail text that ends the frame. The
// svg delimiter of the raw strings is needed because markup such as url(#bbBtn)" contains the two
// characters that would close a plain raw string.
TEST(LessonIllustrations, KeyElements) {
  struct Case {
    // The board changes the labels but not the layout: the dot at (250, 62) in "button" is
    // captioned Pin 2 on the mega and GPIO 4 on the esp32.
    const char* board;
    // The lesson sets the geometry. The "button" strip runs from y 10 to 68 with its pin dots at
    // 62, while the night light's strip ends at 66 with its dots at 60, six units above the edge
    // in both. Pattern ids differ as well (bbBtn, bbFade, bbNight), so drawings placed inline in
    // one page do not pick up each other's pattern.
    const char* lesson;
    // Matched as text, not parsed as SVG, so attribute order and number format count.
    const char* element;
  };
  // Parts hang from their pin's x and must meet end to end. For the button lesson's LED at x 352,
  // the resistor is 14 wide from 345 and runs from y 166 to 196, the leg reaches 206, the circle
  // of radius 12 around 218 ends at 230, and the wire goes on to the rail at 300. Stripes follow
  // the resistor colour code: red, red, brown for 220Ω and brown, black, orange for 10kΩ. In the
  // night light, the sensor's leg ends near the junction at (80, 196), where the wire to the
  // analog pin starts.
  const Case cases[] = {
      {"esp32", "blink", ">ESP32 DEV MODULE</text>"},
      {"esp32", "blink", R"svg(font-weight="bold">GPIO 2</text>)svg"},
      // The shared frame.
      {"mega", "button",
       R"svg(<svg viewBox="0 0 460 344" font-family="monospace" width="100%" style="max-width:460px">)svg"
       R"svg(<defs><pattern id="bbBtn" width="18" height="18" patternUnits="userSpaceOnUse">)svg"
       R"svg(<circle cx="5" cy="5" r="2.2" fill="#d8cbb0"/></pattern></defs>)svg"
       R"svg(<rect x="34" y="10" width="392" height="58" rx="10" fill="#0e3a52" stroke="#38bdf8" stroke-width="2"/>)svg"
       R"svg(<rect x="42" y="26" width="24" height="16" rx="2" fill="#0b2030" stroke="#1e3a5f"/>)svg"
       R"svg(<text x="232" y="23" text-anchor="middle" fill="#7dd3fc" font-size="11" font-weight="bold">ARDUINO MEGA 2560</text>)svg"
       R"svg(<text x="130" y="46" text-anchor="middle" fill="#e2e8f0" font-size="11" font-weight="bold">GND</text>)svg"
       R"svg(<circle cx="130" cy="62" r="4" fill="#fcd34d"/>)svg"
       R"svg(<text x="250" y="46" text-anchor="middle" fill="#67e8f9" font-size="11" font-weight="bold">Pin 2</text>)svg"
       R"svg(<circle cx="250" cy="62" r="4" fill="#fcd34d"/>)svg"
       R"svg(<text x="352" y="46" text-anchor="middle" fill="#67e8f9" font-size="11" font-weight="bold">Pin 8</text>)svg"
       R"svg(<circle cx="352" cy="62" r="4" fill="#fcd34d"/>)svg"
       R"svg(<rect x="34" y="150" width="392" height="182" rx="8" fill="#efe9dc" stroke="#cfc6b2" stroke-width="2"/>)svg"
       R"svg(<rect x="50" y="160" width="360" height="120" fill="url(#bbBtn)"/>)svg"
       R"svg(<line x1="56" y1="300" x2="404" y2="300" stroke="#3b82f6" stroke-width="3"/>)svg"
       R"svg(<text x="48" y="304" text-anchor="end" fill="#60a5fa" font-size="12" font-weight="bold">)svg"
       "\xE2\x88\x92</text>"  // U+2212
       R"svg(<text x="404" y="320" text-anchor="end" fill="#94a3b8" font-size="10">GND rail ()svg"
       "\xE2\x88\x92)</text>"},
      {"esp32", "button", R"svg(font-weight="bold">GPIO 4</text><circle cx="250" cy="62")svg"},
      {"esp32", "button",
       R"svg(<rect x="228" y="184" width="44" height="32" rx="5" fill="#475569" stroke="#334155" stroke-width="2"/>)svg"
       R"svg(<circle cx="250" cy="200" r="8" fill="#64748b" stroke="#94a3b8"/>)svg"
       R"svg(<text x="250" y="232" text-anchor="middle" font-size="9" fill="#7a6c4f">button</text>)svg"
       R"svg(<path d="M250,216 L250,300" fill="none" stroke="#3b82f6" stroke-width="3.5" stroke-linecap="round"/>)svg"},
      {"mega", "button",
       R"svg(<rect x="345" y="166" width="14" height="30" rx="3" fill="#e6cfa6" stroke="#b89b6a"/>)svg"
       R"svg(<line x1="345" y1="172" x2="359" y2="172" stroke="#dc2626" stroke-width="2"/>)svg"
       R"svg(<line x1="345" y1="178" x2="359" y2="178" stroke="#dc2626" stroke-width="2"/>)svg"
       R"svg(<line x1="345" y1="184" x2="359" y2="184" stroke="#92400e" stroke-width="2"/>)svg"
       R"svg(<text x="372" y="184" font-size="9" fill="#7a6c4f">220Ω</text>)svg"
       R"svg(<line x1="352" y1="196" x2="352" y2="206" stroke="#9ca3af" stroke-width="2.5"/>)svg"
       R"svg(<circle cx="352" cy="218" r="12" fill="#fca5a5" stroke="#ef4444" stroke-width="2"/>)svg"
       R"svg(<text x="372" y="220" font-size="9" fill="#7a6c4f">LED</text>)svg"
       R"svg(<text x="332" y="214" font-size="11" font-weight="bold" fill="#ef4444">+</text>)svg"
       R"svg(<path d="M352,230 L352,300" fill="none" stroke="#22c55e" stroke-width="3.5" stroke-linecap="round"/>)svg"
       "</svg>"},
      {"mega", "fade",
       R"svg(<svg viewBox="0 0 460 320" font-family="monospace" width="100%" style="max-width:460px">)svg"},
      {"mega", "fade",
       R"svg(fill="url(#bbFade)"/>)svg"
       R"svg(<line x1="56" y1="284" x2="404" y2="284" stroke="#3b82f6" stroke-width="3"/>)svg"
       R"svg(<text x="48" y="288" )svg"},
      {"mega", "fade",
       R"svg(font-weight="bold">Pin 9 ~</text><circle cx="320" cy="62" r="4" fill="#fcd34d"/>)svg"},
      {"esp32", "fade",
       R"svg(font-weight="bold">GPIO 18</text><circle cx="320" cy="62" r="4" fill="#fcd34d"/>)svg"},
      {"esp32", "fade",
       R"svg(GND rail ()svg"
       "\xE2\x88\x92"
       R"svg()</text><text x="392" y="46" text-anchor="middle" fill="#a78bfa" font-size="9">PWM</text>)svg"},
      {"esp32", "fade",
       R"svg(<path d="M320,62 L320,160" fill="none" stroke="#8b5cf6" stroke-width="3.5" stroke-linecap="round"/>)svg"},
      {"esp32", "fade", R"svg(<circle cx="320" cy="212" r="12")svg"},
      {"mega", "nightlight",
       R"svg(<svg viewBox="0 0 470 352" font-family="monospace" width="100%" style="max-width:470px">)svg"
       R"svg(<defs><pattern id="bbNight" )svg"},
      {"mega", "nightlight",
       R"svg(<rect x="34" y="10" width="402" height="56" rx="10" fill="#0e3a52" stroke="#38bdf8" stroke-width="2"/>)svg"
       R"svg(<text x="235" y="22" )svg"},
      {"esp32", "nightlight",
       R"svg(<text x="80" y="46" text-anchor="middle" fill="#fbbf24" font-size="11" font-weight="bold">3V3</text>)svg"
       R"svg(<circle cx="80" cy="60" r="4" fill="#fcd34d"/>)svg"
       R"svg(<text x="150" y="46" text-anchor="middle" fill="#22d3ee" font-size="11" font-weight="bold">GPIO 34</text>)svg"},
      {"esp32", "nightlight",
       R"svg(<circle cx="80" cy="166" r="13" fill="#1e293b" stroke="#a5f3fc" stroke-width="2"/>)svg"
       R"svg(<path d="M74,162 l5,-4 l-5,-4 M86,170 l-5,4 l5,4" fill="none" stroke="#a5f3fc" stroke-width="1.4"/>)svg"
       R"svg(<text x="100" y="162" font-size="9" fill="#7a6c4f">LDR</text>)svg"
       R"svg(<line x1="80" y1="179" x2="80" y2="194" stroke="#9ca3af" stroke-width="2.5"/>)svg"
       R"svg(<circle cx="80" cy="196" r="3.5" fill="#22c55e"/>)svg"
       R"svg(<path d="M80,196 L150,196 L150,60" fill="none" stroke="#22d3ee" stroke-width="3" stroke-linecap="round"/>)svg"
       R"svg(<rect x="73" y="206" width="14" height="30" rx="3" fill="#e6cfa6" stroke="#b89b6a"/>)svg"
       R"svg(<line x1="73" y1="212" x2="87" y2="212" stroke="#92400e" stroke-width="2"/>)svg"
       R"svg(<line x1="73" y1="218" x2="87" y2="218" stroke="#1f2937" stroke-width="2"/>)svg"
       R"svg(<line x1="73" y1="224" x2="87" y2="224" stroke="#f97316" stroke-width="2"/>)svg"
       R"svg(<text x="100" y="224" font-size="9" fill="#7a6c4f">10kΩ</text>)svg"},
      {"esp32", "nightlight",
       R"svg(<text x="356" y="178" text-anchor="end" font-size="9" fill="#7a6c4f">220Ω</text>)svg"},
      {"esp32", "nightlight",
       R"svg(<text x="362" y="208" font-size="11" font-weight="bold" fill="#ef4444">+</text>)svg"},
      {"esp32", "nightlight",
       R"svg(<text x="414" y="330" text-anchor="end" fill="#94a3b8" font-size="10">GND rail)svg"},
  };
  for (const Case& c : cases)
    EXPECT_TRUE(contains(lessonOn(c.board, c.lesson).circuit, c.element))
        << c.board << " " << c.lesson;

  // Lesson 4's strip has no USB socket.
  EXPECT_FALSE(contains(lessonOn("mega", "nightlight").circuit, R"(width="24" height="16")"));
}

// Uses characters that are special in markup in the name and in two pin labels, so each of these
// routes into a drawing is checked for escaping.
TEST(LessonIllustrations, BoardTextsAreEscaped) {
  BoardProfile board = boardById("mega");
  board.name = "R&D <board>";
  board.labels.led = "<13>";
  board.labels.dIn = "A&B";
  std::vector<Lesson> lessons = lessonsForBoard(board);
  // The name must be upper-cased before it is escaped. "R&D <board>" becomes "R&D <BOARD>" and
  // then "R&amp;D &lt;BOARD&gt;"; the other way round the entities themselves would turn into
  // "&AMP;" and "&LT;".
  EXPECT_TRUE(contains(lessons[0].circuit, ">R&amp;D &lt;BOARD&gt;</text>"));
  EXPECT_TRUE(contains(lessons[0].circuit, ">&lt;13&gt;</text>"));
  // The second lesson is "button", whose input pin takes its caption from the dIn label.
  EXPECT_TRUE(contains(lessons[1].circuit, ">A&amp;B</text>"));
  // Sketches and lesson texts are not markup: they keep the board's text as it is.
  EXPECT_TRUE(contains(lessons[0].code.en, "// R&D <board> has a built-in LED (<13>)."));
}

TEST(LessonJson, KeysAndValues) {
  const Lesson& button = lessonOn("esp32", "button");
  Json json = lessonJson(button);
  std::vector<std::string> keys;
  // items() walks the object in its stored order, so the list compared below checks the order of
  // the keys and not just their presence.
  for (const auto& item : json.items()) keys.push_back(item.key());
  EXPECT_EQ(keys,
            (Texts{"id", "stars", "title", "intro", "parts", "code", "circuit", "circuitModel"}));
  // The text form also fixes "en" before "zh" inside a bilingual value.
  EXPECT_EQ(json["title"].dump(), R"({"en":"A button switch","zh":"按钮开关"})");
  EXPECT_EQ(json["code"]["zh"], button.code.zh);
  EXPECT_EQ(json["circuit"], button.circuit);
  // The JSON holds the model's content in place of the pointer kept in the Lesson, so this
  // comparison is by value.
  EXPECT_EQ(json["circuitModel"], lessonCircuitModel("button"));
}

}  // namespace
}  // namespace voltwise
