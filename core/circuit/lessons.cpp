// The lesson templates. In every text, ⟨field⟩ marks where the board's value of that field is
// filled in (⟨short⟩, ⟨labels.dIn⟩, ⟨pins.led⟩, ...); every other character is literal.
#include "circuit/lessons.h"

#include <span>

#include "circuit/lesson_illustrations.h"

namespace voltwise {
namespace {

// The views point at string literals, so a pair owns nothing and can live in a constexpr table.
struct TextPair {
  std::string_view en, zh;
};

// A line of the Chinese sketch that differs from the English one: its number from 1, its text.
// Code, spacing and the column of each comment stay the same in both languages.
struct TranslatedLine {
  // Counts from 1, blank lines included. A number beyond the end of the sketch matches no line and
  // is silently ignored.
  int line;
  std::string_view zh;
};

// The fixed part of a lesson, before a board is known. It holds just views, spans and a function
// pointer, so the table below needs no allocation, but the sketch arrays it points at have to
// outlive it, which their static storage ensures.
struct LessonTemplate {
  // Also the key passed to lessonCircuitModel, which answers an unknown id with the blink circuit
  // and no error. A new id therefore needs an entry there too.
  std::string_view id;
  std::string_view stars;
  bool pwmLesson;  // the lesson about PWM, left out on a board without a usable PWM output
  TextPair title, intro, parts;
  std::span<const std::string_view> sketch;
  std::span<const TranslatedLine> sketchZh;
  std::string (*illustration)(const BoardProfile&);
};

// One entry per line, without line breaks, since sketchFor adds them. Adding or removing a line
// shifts those after it, so the numbers in the matching Chinese table have to be changed as well.
constexpr std::string_view kBlinkSketch[] = {
    "// Lesson 1: Make the light blink",
    "// ⟨name⟩ has a built-in LED (⟨labels.led⟩).",
    "",
    "void setup() {",
    "  pinMode(⟨pins.led⟩, OUTPUT);",
    "}",
    "",
    "void loop() {",
    "  digitalWrite(⟨pins.led⟩, HIGH); // light on",
    "  delay(1000);                     // wait 1000 ms = 1 second",
    "  digitalWrite(⟨pins.led⟩, LOW);  // light off",
    "  delay(1000);                     // wait 1 second",
    "}",
};
// Lines missing here, such as setup and the braces, are taken from the English sketch. A listed
// line replaces the whole English line, so its code has to be repeated exactly and any change to
// that code made in both places.
constexpr TranslatedLine kBlinkSketchZh[] = {
    {1, "// 第 1 课:让灯闪烁"},
    {2, "// ⟨name⟩ 上有一颗内置 LED(⟨labels.led⟩)。"},
    {9, "  digitalWrite(⟨pins.led⟩, HIGH); // 灯亮"},
    {10, "  delay(1000);                     // 等 1000 毫秒 = 1 秒"},
    {11, "  digitalWrite(⟨pins.led⟩, LOW);  // 灯灭"},
    {12, "  delay(1000);                     // 等 1 秒"},
};

// The button pulls the pin to ground, so the test is for LOW. This depends on INPUT_PULLUP, as the
// circuit has no pull-up resistor: without it, a released button would leave the pin floating.
constexpr std::string_view kButtonSketch[] = {
    "// Lesson 2: A button switch",
    "const int buttonPin = ⟨pins.dIn⟩;   // the push button",
    "const int ledPin    = ⟨pins.dOut⟩;   // the LED",
    "",
    "void setup() {",
    "  pinMode(buttonPin, INPUT_PULLUP); // built-in pull-up; pressed = LOW",
    "  pinMode(ledPin, OUTPUT);",
    "}",
    "",
    "void loop() {",
    "  if (digitalRead(buttonPin) == LOW) { // button is pressed",
    "    digitalWrite(ledPin, HIGH);        // light on",
    "  } else {",
    "    digitalWrite(ledPin, LOW);         // light off",
    "  }",
    "}",
};
constexpr TranslatedLine kButtonSketchZh[] = {
    {1, "// 第 2 课:按钮开关"},
    {2, "const int buttonPin = ⟨pins.dIn⟩;   // 按钮"},
    {3, "const int ledPin    = ⟨pins.dOut⟩;   // LED"},
    {6, "  pinMode(buttonPin, INPUT_PULLUP); // 内部上拉,按下时读到 LOW"},
    {11, "  if (digitalRead(buttonPin) == LOW) { // 按钮被按下"},
    {12, "    digitalWrite(ledPin, HIGH);        // 灯亮"},
    {14, "    digitalWrite(ledPin, LOW);         // 灯灭"},
};

// Each direction has 256 steps of 6 ms, about 1.5 seconds. The counter is an int because the
// downward loop ends when b reaches -1; an unsigned byte would wrap to 255 and never leave the
// loop.
constexpr std::string_view kFadeSketch[] = {
    "// Lesson 3: Breathing light (PWM)",
    "const int ledPin = ⟨pins.pwm⟩;   // a PWM-capable pin",
    "",
    "void setup() {",
    "  pinMode(ledPin, OUTPUT);",
    "}",
    "",
    "void loop() {",
    "  for (int b = 0; b <= 255; b++) {  // dim to bright",
    "    analogWrite(ledPin, b);",
    "    delay(6);",
    "  }",
    "  for (int b = 255; b >= 0; b--) {  // bright to dim",
    "    analogWrite(ledPin, b);",
    "    delay(6);",
    "  }",
    "}",
};
constexpr TranslatedLine kFadeSketchZh[] = {
    {1, "// 第 3 课:呼吸灯(PWM)"},
    {2, "const int ledPin = ⟨pins.pwm⟩;   // 一个支持 PWM 的引脚"},
    {9, "  for (int b = 0; b <= 255; b++) {  // 由暗变亮"},
    {13, "  for (int b = 255; b >= 0; b--) {  // 由亮变暗"},
};

// The output range of map is reversed, so 0 gives 255 and the board's maximum gives 0. With a
// maximum of 1023, a reading of 512 gives 128. Both uses of the maximum are filled from the same
// field, so the comment and the calculation agree on each board.
constexpr std::string_view kNightlightSketch[] = {
    "// Lesson 4: Automatic night light",
    "const int sensorPin = ⟨pins.adc⟩;   // the light sensor",
    "const int ledPin    = ⟨pins.pwm⟩;   // LED on a PWM pin",
    "",
    "void setup() {",
    "  pinMode(ledPin, OUTPUT);",
    "  Serial.begin(9600);       // open a line to the computer",
    "}",
    "",
    "void loop() {",
    "  int light = analogRead(sensorPin);              // 0 (dark) .. ⟨adcMax⟩ (bright)",
    "  int brightness = map(light, 0, ⟨adcMax⟩, 255, 0); // darker -> brighter LED",
    "  analogWrite(ledPin, brightness);",
    "  Serial.println(light);    // send the reading back",
    "  delay(50);",
    "}",
};
constexpr TranslatedLine kNightlightSketchZh[] = {
    {1, "// 第 4 课:自动小夜灯"},
    {2, "const int sensorPin = ⟨pins.adc⟩;   // 光敏电阻"},
    {3, "const int ledPin    = ⟨pins.pwm⟩;   // LED(接 PWM 引脚)"},
    {7, "  Serial.begin(9600);       // 打开和电脑的通信"},
    {11, "  int light = analogRead(sensorPin);              // 0(暗) .. ⟨adcMax⟩(亮)"},
    {12, "  int brightness = map(light, 0, ⟨adcMax⟩, 255, 0); // 越暗灯越亮"},
    {14, "  Serial.println(light);    // 把数值发回电脑"},
};

// The order here is the order in which lessonsForBoard returns the lessons.
constexpr LessonTemplate kLessons[] = {
    {
        .id = "blink",
        .stars = "★",
        .pwmLesson = false,
        .title = {"Make the light blink", "让灯闪烁"},
        .intro = {"First, make the tiny light on the board blink on and off. This is your very "
                  "first program — no wiring needed, just hit ▶ Run!",
                  "先让板子上那颗内置小灯一闪一闪。这是你的第一个程序,不用接任何线,直接点 ▶ 运行!"},
        .parts = {"Needs: ⟨short⟩ + USB cable (that's it)", "需要:⟨short⟩ + USB 线(就这些)"},
        .sketch = kBlinkSketch,
        .sketchZh = kBlinkSketchZh,
        .illustration = blinkIllustration,
    },
    {
        .id = "button",
        .stars = "★★",
        .pwmLesson = false,
        .title = {"A button switch", "按钮开关"},
        .intro = {"Wire up a real LED and a push button: press to turn the light on, release to "
                  "turn it off. ⟨labels.dIn⟩, ⟨labels.dOut⟩ and GND are all on the ⟨short⟩ board "
                  "(see the diagram) — run jumper wires from there to the breadboard.",
                  "接一颗 LED 和一个按钮:按下灯亮,松开灯灭。⟨labels.dIn⟩、⟨labels.dOut⟩ 和 GND "
                  "都在 ⟨short⟩ 板子上(见上图),用杜邦线从板子上引到面包板。"},
        .parts = {"Needs: breadboard · LED · 220Ω resistor · push button · jumper wires",
                  "需要:面包板 · LED · 220Ω 电阻 · 按钮 · 杜邦线"},
        .sketch = kButtonSketch,
        .sketchZh = kButtonSketchZh,
        .illustration = buttonIllustration,
    },
    {
        .id = "fade",
        .stars = "★★★",
        .pwmLesson = true,
        .title = {"Breathing light", "呼吸灯"},
        .intro = {"Make the LED slowly glow brighter and dimmer, like it's breathing. Connect the "
                  "LED to ⟨labels.pwm⟩ (a PWM pin).",
                  "让 LED 像呼吸一样慢慢变亮再变暗。把 LED 接到 ⟨labels.pwm⟩(一个 PWM 引脚)。"},
        .parts = {"Needs: breadboard · LED · 220Ω resistor · jumper wires",
                  "需要:面包板 · LED · 220Ω 电阻 · 杜邦线"},
        .sketch = kFadeSketch,
        .sketchZh = kFadeSketchZh,
        .illustration = fadeIllustration,
    },
    {
        .id = "nightlight",
        .stars = "★★★★",
        .pwmLesson = false,
        .title = {"Automatic night light", "自动小夜灯"},
        .intro =
            {"Use a light sensor so the LED gets brighter in the dark and dimmer in the light — "
             "all by itself. After uploading, open the Serial Monitor to watch the light readings.",
             "用光敏电阻让灯在天黑时自动变亮、变亮时自动变暗。上传后打开串口监视器还能看到光线数值"
             "。"},
        .parts = {"Needs: breadboard · photoresistor · 10kΩ resistor · LED · 220Ω resistor · "
                  "jumper wires (divider runs off ⟨vcc⟩)",
                  "需要:面包板 · 光敏电阻 · 10kΩ 电阻 · LED · 220Ω 电阻 · 杜邦线(分压接 ⟨vcc⟩)"},
        .sketch = kNightlightSketch,
        .sketchZh = kNightlightSketchZh,
        .illustration = nightlightIllustration,
    },
};

// Pairs a placeholder's name with a function that reads its value. A captureless lambda converts
// to this pointer type only if it returns exactly std::string, which is why the numeric adcMax
// goes through std::to_string.
struct BoardField {
  std::string_view name;
  std::string (*value)(const BoardProfile&);
};

// Names are compared exactly, including case and the dot. A new placeholder needs a row here,
// because fill drops names it doesn't find.
constexpr BoardField kBoardFields[] = {
    {"name", [](const BoardProfile& b) { return b.name; }},
    {"short", [](const BoardProfile& b) { return b.shortName; }},
    {"vcc", [](const BoardProfile& b) { return b.vcc; }},
    {"adcMax", [](const BoardProfile& b) { return std::to_string(b.adcMax); }},
    {"pins.led", [](const BoardProfile& b) { return b.pins.led; }},
    {"pins.dOut", [](const BoardProfile& b) { return b.pins.dOut; }},
    {"pins.dIn", [](const BoardProfile& b) { return b.pins.dIn; }},
    {"pins.pwm", [](const BoardProfile& b) { return b.pins.pwm; }},
    {"pins.adc", [](const BoardProfile& b) { return b.pins.adc; }},
    {"labels.led", [](const BoardProfile& b) { return b.labels.led; }},
    {"labels.dOut", [](const BoardProfile& b) { return b.labels.dOut; }},
    {"labels.dIn", [](const BoardProfile& b) { return b.labels.dIn; }},
    {"labels.pwm", [](const BoardProfile& b) { return b.labels.pwm; }},
    {"labels.adc", [](const BoardProfile& b) { return b.labels.adc; }},
};

// Each bracket takes several bytes in UTF-8, so the code below steps by size() and never by one.
constexpr std::string_view kFieldOpen = "⟨";
constexpr std::string_view kFieldClose = "⟩";

// Board values go in exactly as they are: comment columns after them are not re-padded.
std::string fill(std::string_view text, const BoardProfile& board) {
  std::string out;
  // Each round copies the literal text before one placeholder, appends the value and cuts both off
  // the front of text. Values go into out and are not scanned again, so brackets inside a board's
  // value would stay as they are.
  while (true) {
    size_t open = text.find(kFieldOpen);
    // Searches from the opening bracket on, so a stray closing one before it is ignored. If there
    // is no opening bracket, close becomes npos too, and one test ends the loop in both cases.
    size_t close = open == std::string_view::npos ? open : text.find(kFieldClose, open);
    if (close == std::string_view::npos) break;
    out.append(text.substr(0, open));
    // For "a⟨vcc⟩b" open is 1 and close is 7, and the name's length is 7 - 1 - 3 = 3.
    std::string_view name = text.substr(open + kFieldOpen.size(), close - open - kFieldOpen.size());
    for (const BoardField& field : kBoardFields)
      if (field.name == name) out += field.value(board);
    text.remove_prefix(close + kFieldClose.size());
  }
  // Copies what follows the last placeholder, or the whole text if it had none. An opening bracket
  // that is never closed is kept literally.
  out.append(text);
  return out;
}

LocalizedText fill(const TextPair& text, const BoardProfile& board) {
  return {fill(text.en, board), fill(text.zh, board)};
}

// Each line ends with a line break, the last one included.
LocalizedText sketchFor(const LessonTemplate& lesson, const BoardProfile& board) {
  LocalizedText code;
  for (size_t i = 0; i < lesson.sketch.size(); ++i) {
    // Starts as the English line and is replaced if the table has this line's number. i counts
    // from 0 and the table from 1, hence the + 1. If a number appeared twice, the later entry
    // would win.
    std::string_view zh = lesson.sketch[i];
    for (const TranslatedLine& translated : lesson.sketchZh)
      if (translated.line == static_cast<int>(i) + 1) zh = translated.zh;
    (code.en += fill(lesson.sketch[i], board)) += '\n';
    (code.zh += fill(zh, board)) += '\n';
  }
  return code;
}

// en is set before zh because Json keeps insertion order.
Json textJson(const LocalizedText& text) {
  Json out = Json::object();
  out["en"] = text.en;
  out["zh"] = text.zh;
  return out;
}

}  // namespace

// Fills each template with the board's values and draws its picture anew on each call. The
// returned lessons own their texts, but their circuit models are shared.
std::vector<Lesson> lessonsForBoard(const BoardProfile& board) {
  std::vector<Lesson> lessons;
  for (const LessonTemplate& lesson : kLessons) {
    // Skips the lesson entirely, so the result can be shorter than the table and a lesson's
    // position may differ between boards. Identify lessons by id, not by index.
    if (lesson.pwmLesson && !board.hasPwm()) continue;
    // The circuit model is stored as a pointer into the static table behind lessonCircuitModel, so
    // it stays valid after this function returns and must not be freed.
    lessons.push_back({
        .id = std::string(lesson.id),
        .stars = std::string(lesson.stars),
        .title = fill(lesson.title, board),
        .intro = fill(lesson.intro, board),
        .parts = fill(lesson.parts, board),
        .code = sketchFor(lesson, board),
        .circuit = lesson.illustration(board),
        .circuitModel = &lessonCircuitModel(lesson.id),
    });
  }
  return lessons;
}

// The assignments set the key order of the output, so reordering them changes the resulting text.
Json lessonJson(const Lesson& lesson) {
  Json out = Json::object();
  out["id"] = lesson.id;
  out["stars"] = lesson.stars;
  out["title"] = textJson(lesson.title);
  out["intro"] = textJson(lesson.intro);
  out["parts"] = textJson(lesson.parts);
  out["code"] = textJson(lesson.code);
  out["circuit"] = lesson.circuit;
  // A lesson without a model gets a JSON null, so the key is present either way.
  out["circuitModel"] = lesson.circuitModel ? *lesson.circuitModel : Json();
  return out;
}

}  // namespace voltwise
