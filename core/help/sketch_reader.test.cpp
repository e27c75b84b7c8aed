/*
 * Checks the reader from outside, through its three public functions. Pin uses are turned into
 * short strings by describe() and read(), so that a table of small sketches can be compared with
 * plain text and a failure prints readably. Two tests also run the reader over the lessons that
 * come with the boards, which ties those lessons to what the reader can resolve.
 */
#include "help/sketch_reader.h"

#include <gtest/gtest.h>

#include "circuit/boards.h"
#include "circuit/lessons.h"

namespace voltwise {
namespace {

// "line call pin [mode]": "3 digitalWrite 9", "2 pinMode A0 INPUT", "5 analogRead ?" (unknown).
std::string describe(const PinUse& use) {
  // Indexed by the value of PinCall, so the names have to stand in the order of that enum; a new
  // call added in its middle would shift the later names.
  constexpr const char* kCalls[] = {"pinMode",    "digitalWrite", "digitalRead", "analogWrite",
                                    "analogRead", "tone",         "noTone"};
  // Follows the order of PinModeArg in the same way. The empty first entry holds the place of
  // None, which is not printed.
  constexpr const char* kModes[] = {"", "?", "INPUT", "OUTPUT", "INPUT_PULLUP", "INPUT_PULLDOWN"};
  std::string out = std::to_string(use.line) + " " + kCalls[static_cast<int>(use.call)] + " ";
  // Tested before the kinds below, because they read through the optional and it must hold a pin
  // for that.
  if (!use.pin) {
    out += "?";
  } else if (use.pin->kind == PinRef::Kind::Analog) {
    out += "A" + std::to_string(use.pin->value);
  } else if (use.pin->kind == PinRef::Kind::BuiltinLed) {
    out += "LED_BUILTIN";
  } else {
    out += std::to_string(use.pin->value);
  }
  // Adds the mode for pinMode alone, as other calls carry None. A mode the reader could not name
  // shows as "?", so "2 pinMode 2 ?" means a known pin with an unknown mode.
  if (use.mode != PinModeArg::None) out += std::string(" ") + kModes[static_cast<int>(use.mode)];
  return out;
}

std::vector<std::string> read(std::string_view code) {
  std::vector<std::string> out;
  for (const PinUse& use : readSketchPins(code)) out.push_back(describe(use));
  return out;
}

// One sketch and the uses expected from it, in the order written. `name` serves as the message
// when the comparison fails.
struct Case {
  const char* name;
  const char* code;
  std::vector<std::string> uses;
};

const Case kCases[] = {
    {"literal pins and modes",
     "void setup() {\n  pinMode(9, OUTPUT);\n  pinMode(2, INPUT_PULLUP);\n}\n"
     "void loop() { digitalWrite(9, digitalRead(2)); }",
     {"2 pinMode 9 OUTPUT", "3 pinMode 2 INPUT_PULLUP", "5 digitalWrite 9", "5 digitalRead 2"}},
    {"every call the reader knows",
     "analogWrite(3, 7); analogRead(A5); tone(8, 440, 100); noTone(8); pinMode(4, INPUT);\n"
     "pinMode(5, INPUT_PULLDOWN); digitalRead(LED_BUILTIN);",
     {"1 analogWrite 3", "1 analogRead A5", "1 tone 8", "1 noTone 8", "1 pinMode 4 INPUT",
      "2 pinMode 5 INPUT_PULLDOWN", "2 digitalRead LED_BUILTIN"}},
    {"names that hold a pin for the whole sketch",
     "#define LED 9\nconst int button = 2;\nconst byte sensor = A0;\nconst uint8_t buzzer = 0x0C;\n"
     "int led2 = 10;  // never changed\nstatic constexpr int chained = button;\n"
     "void loop() { digitalWrite(LED, 1); digitalRead(button); analogRead(sensor);\n"
     "  tone(buzzer, 440); digitalWrite(led2, 0); digitalRead(chained); }",
     {"7 digitalWrite 9", "7 digitalRead 2", "7 analogRead A0", "8 tone 12", "8 digitalWrite 10",
      "8 digitalRead 2"}},
    {"several declarators in one declaration",
     "const int a = 3, b = (4), c[] = {5};\n"
     "void f() { digitalWrite(a, 1); digitalWrite(b, 1); digitalWrite(c[0], 1); }",
     {"2 digitalWrite 3", "2 digitalWrite 4", "2 digitalWrite ?"}},
    {"a #define in parentheses, continued and commented",
     "#define LED (13) /* the\n  built-in one */\n#define BIG \\\n  7\nvoid loop() { "
     "digitalWrite(LED, 1); digitalWrite(BIG, 1); }",
     {"5 digitalWrite 13", "5 digitalWrite 7"}},
    {"numbers in other bases and with suffixes",
     "pinMode(0b101, OUTPUT); pinMode(010, OUTPUT); pinMode(12u, OUTPUT); pinMode(1'0, OUTPUT);",
     {"1 pinMode 5 OUTPUT", "1 pinMode 8 OUTPUT", "1 pinMode 12 OUTPUT", "1 pinMode 10 OUTPUT"}},
    {"comments and texts are not code",
     "// digitalWrite(5, HIGH);\n/* analogWrite(3, 1);\n pinMode(4, OUTPUT); */\n"
     "Serial.println(\"digitalWrite(6, HIGH)\");\nchar c = ')'; const char* r = R\"x(tone(7))x\";\n"
     "digitalWrite(8, HIGH); // the only one",
     {"6 digitalWrite 8"}},
    {"a pin that changes is unknown",
     "int pin = 3;\nvoid loop() {\n  digitalWrite(pin, HIGH);\n  pin++;\n}\n"
     "int other = 4; void g() { other = 5; digitalWrite(other, 1); }\n"
     "int third = 6; void h() { int* p = &third; digitalWrite(third, 1); }",
     {"3 digitalWrite ?", "6 digitalWrite ?", "7 digitalWrite ?"}},
    {"a loop variable is unknown",
     "void setup() {\n  for (int p = 2; p <= 5; p++) pinMode(p, OUTPUT);\n}",
     {"2 pinMode ? OUTPUT"}},
    {"a name declared twice is unknown",
     "const int led = 9;\nvoid blink(int led) { digitalWrite(led, HIGH); }",
     {"2 digitalWrite ?"}},
    {"a name that is both a #define and a variable is unknown",
     "#define led 9\nconst int led = 9;\nvoid f() { digitalWrite(led, 1); }",
     {"3 digitalWrite ?"}},
    {"a #define given twice, undefined or with parameters is unknown",
     "#define A 3\n#define A 4\n#define B 5\n#undef B\n#define C(x) 6\n"
     "void f() { digitalWrite(A, 1); digitalWrite(B, 1); digitalWrite(C, 1); }",
     {"6 digitalWrite ?", "6 digitalWrite ?", "6 digitalWrite ?"}},
    {"sums, calls and unknown names are unknown",
     "const int led = 9;\nvoid f() { digitalWrite(led + 1, 1); analogRead(pick()); "
     "pinMode(mystery, OUTPUT); pinMode(2, someMode); }",
     {"2 digitalWrite ?", "2 analogRead ?", "2 pinMode ? OUTPUT", "2 pinMode 2 ?"}},
    {"a name the sketch declares is not an Arduino pin name",
     "const int A0 = 7;\nint LED_BUILTIN;\nvoid f() { digitalWrite(A0, 1); "
     "digitalWrite(LED_BUILTIN, 1); }",
     {"3 digitalWrite 7", "3 digitalWrite ?"}},
    {"members, own functions and unfinished calls are left out",
     "void digitalWrite(int p, int v);\nservo.digitalWrite(3, 1); board->pinMode(4, OUTPUT);\n"
     "ns::tone(5, 1); digitalRead(); pinMode(6, OUTPUT",
     {}},
    {"a call over several lines counts at its name",
     "void f() {\n  analogWrite(\n    9,\n    128);\n}",
     {"2 analogWrite 9"}},
    {"a number too big for any board is no pin",
     "digitalWrite(123456789, 1); digitalWrite(A123, 1);",
     {"1 digitalWrite ?", "1 digitalWrite ?"}},
};

TEST(ReadSketchPins, ReadsEveryCaseOfTheTable) {
  // EXPECT_EQ lets the loop go on after a mismatch, so one run shows all the failing cases.
  for (const Case& c : kCases) EXPECT_EQ(read(c.code), c.uses) << c.name;
}

TEST(ReadSketchPins, ReadsThePinsOfEveryLessonOnEveryBoard) {
  // Goes through the lessons of each board separately, since lessonsForBoard() takes the board as
  // its input.
  for (const BoardProfile& board : boardProfiles()) {
    for (const Lesson& lesson : lessonsForBoard(board)) {
      // Both language versions of the code are read, so a difference between them that hides a pin
      // is noticed.
      for (const std::string& code : {lesson.code.en, lesson.code.zh}) {
        const std::vector<PinUse> uses = readSketchPins(code);
        // Without this check a lesson in which the reader finds no call would pass, as the loop
        // below would have nothing to test.
        EXPECT_FALSE(uses.empty()) << board.id << " " << lesson.id;
        // The fade lesson's loop variable is a brightness, not a pin: every pin is known.
        for (const PinUse& use : uses) EXPECT_TRUE(use.pin.has_value()) << describe(use);
      }
    }
  }
}

// The speed of the serial line: the first Serial.begin's number when the text fixes it, else 9600.
TEST(SketchSerialSpeed, ReadsTheFirstSerialBeginTheTextFixes) {
  // Covers both ways to an answer. Fixed values: 57'600UL loses its separator and suffix and gives
  // 57600, and 0x1C200 is 65536 + 49152 + 512 = 115200. Fallbacks to 9600: a changed variable, a
  // product, no argument, zero, a number above the limit of 4000000 and an unfinished call. The
  // row with 250000 followed by 9600 shows that the first begin wins, and the Serial1 row that
  // neither comments, strings nor longer names match.
  const std::pair<const char*, long> cases[] = {
      {"void setup() { pinMode(13, OUTPUT); }", 9600},
      {"void setup() { Serial.begin(115200); }", 115200},
      {"void setup() { Serial . begin ( 57'600UL ); }", 57600},
      {"void setup() { Serial.begin(0x1C200, SERIAL_8N1); }", 115200},
      {"#define BAUD 19200\nvoid setup() { Serial.begin(BAUD); }", 19200},
      {"const long speed = (38400);\nvoid setup() { Serial.begin(speed); }", 38400},
      {"long speed = 38400;\nvoid setup() { speed *= 2; Serial.begin(speed); }", 9600},
      {"void setup() { Serial.begin(9600 * 2); }", 9600},
      {"void setup() { Serial.begin(); }", 9600},
      {"void setup() { Serial.begin(0); }", 9600},
      {"void setup() { Serial.begin(99999999999); }", 9600},
      {"// Serial.begin(300);\nvoid setup() { Serial1.begin(4800); "
       "Serial.print(\"Serial.begin(1)\"); }",
       9600},
      {"void setup() { Serial.begin(250000); Serial.begin(9600); }", 250000},
      {"void setup() { Serial.begin(", 9600},
  };
  for (const auto& [code, speed] : cases) EXPECT_EQ(sketchSerialSpeed(code), speed) << code;
  // Takes the lessons of the first board in English only, and needs the board list not to be
  // empty. 9600 is also the default, so a lesson that never opens the serial line passes as well.
  for (const Lesson& lesson : lessonsForBoard(boardProfiles().front()))
    EXPECT_EQ(sketchSerialSpeed(lesson.code.en), 9600) << lesson.id;
}

TEST(SketchIdentifiers, ListsTheNamesOfTheCodeOnce) {
  // X is missing because it stands in a directive, `note` because it is in a comment and s because
  // it is in a string. ledPin appears twice in the code but once in the result, at its first
  // place.
  EXPECT_EQ(sketchIdentifiers("#define X 1\nint ledPin = 9; // note\nvoid f() { ledPin = \"s\"; }"),
            (std::vector<std::string>{"int", "ledPin", "void", "f"}));
}

}  // namespace
}  // namespace voltwise
