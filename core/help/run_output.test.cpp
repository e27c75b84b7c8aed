/*
 * Feeds tool output to explainRunOutput and compares the whole answer, a Hint or none, through two
 * tables. kFixtures holds captured texts read from disk, most compile runs with their own sketch,
 * in both English and Chinese. kLines holds short inline texts that all run against the one
 * kSketch in English. The expected line numbers are tied to those sketches, so editing a sketch
 * can shift the hints expected for it. A new case is one more table row, since each test is just a
 * loop over its table.
 */
#include "help/run_output.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "help/testing/fixtures.h"

namespace voltwise {
namespace {

// Returns the file's whole text by value, so the string views handed to explainRunOutput point
// into strings the caller keeps alive for the call.
std::string readFixture(const std::string& name) {
  std::ifstream in(std::filesystem::path(VOLTWISE_CORE_TESTDATA) / "run-output" / name);
  // A file that cannot be opened records a failure with its name, then the function goes on and
  // returns an empty string. An ASSERT cannot be used here because the function returns a value.
  // Without this check a lost unknown-mistake.txt would go unnoticed: empty output gives no hint,
  // which is just what that case expects.
  EXPECT_TRUE(in) << name;
  std::stringstream text;
  // Copies the stream buffer as it is, keeping spaces and line breaks; reading with >> would stop
  // at the first space and lose the line structure the messages depend on.
  text << in.rdbuf();
  return text.str();
}

// A run text of core/testdata/run-output/ (with its sketch, NAME.ino, where there is one) and the
// explanation it gets, or none.
struct FixtureCase {
  // File name inside run-output; it also labels the failure, so it should tell the cases apart.
  const char* fixture;
  const char* sketch;  // nullptr: no sketch beside it
  const char* lang;
  std::optional<Hint> hint;
};

const FixtureCase kFixtures[] = {
    {"missing-semicolon.txt", "missing-semicolon.ino", "en",
     Hint{"missingSemicolon", 7,
          "Line 7: a ; is missing at the end. Every instruction ends with a semicolon ;"}},
    {"missing-semicolon-c-locale.txt", "missing-semicolon.ino", "zh",
     Hint{"missingSemicolon", 7, "第 7 行:末尾少了一个 ;。每条指令最后都要有分号 ;"}},
    {"misspelt-digitalwrite.txt", "misspelt-digitalwrite.ino", "en",
     Hint{"notDeclared", 6,
          "Line 6: the computer doesn't know the word digitalwrite. Did you mean digitalWrite? "
          "Big and small letters matter!"}},
    {"misspelt-println.txt", "misspelt-println.ino", "en",
     Hint{"noMember", 6,
          "Line 6: Serial has no command called printn. Did you mean Serial.println?"}},
    {"undeclared-variable.txt", "undeclared-variable.ino", "zh",
     Hint{"notDeclared", 4,
          "第 4 行:电脑不认识 ledpin 这个词。你是想写 ledPin 吗?大小写也要一模一样哦!"}},
    {"missing-brace-at-end.txt", "missing-brace-at-end.ino", "en",
     Hint{"missingBraceAtEnd", 9,
          "Line 9: the code ends too soon — a } is missing. Every { needs its own } to close it."}},
    {"missing-parenthesis.txt", "missing-parenthesis.ino", "en",
     Hint{"missingParenthesis", 7, "Line 7: a ) is missing. Every ( needs its own ) to close it."}},
    {"no-setup.txt", "no-setup.ino", "en",
     Hint{"noSetup", 0,
          "Your code has no void setup() { }. Every sketch needs one, even an empty one — add it "
          "back."}},
    {"no-loop.txt", "no-loop.ino", "zh",
     Hint{"noLoop", 0,
          "你的代码里没有 void loop() { }。每个程序都要有它,空的也行 —— 把它加回来。"}},
    {"if-assignment-warning.txt", "if-assignment-warning.ino", "en",
     Hint{"ifAssignment", 9,
          "Line 9: inside if ( ), one = puts a new value in. To compare, use two: =="}},
    {"unknown-mistake.txt", "unknown-mistake.ino", "en", std::nullopt},
    {"upload-not-answering.txt", nullptr, "en",
     Hint{"boardNotAnswering", 0,
          "The board didn't answer. Check that the USB cable is plugged in, pick the right port, "
          "and press ▶ Run again."}},
    {"upload-no-port.txt", nullptr, "zh",
     Hint{"boardNotAnswering", 0, "板子没有回应。检查 USB 线插好了没有,选对端口,再点 ▶ 运行。"}},
    {"upload-port-busy.txt", nullptr, "en",
     Hint{"portBusy", 0,
          "Another program is using the board's port (maybe the Serial Monitor). Close it, then "
          "press ▶ Run again."}},
    {"upload-permission-denied.txt", nullptr, "en",
     Hint{"portDenied", 0,
          "The computer didn't let this app use the board's port. Ask a grown-up to give it "
          "permission, then press ▶ Run again."}},
    {"esp32-boot-mode.txt", nullptr, "en",
     Hint{"esp32Boot", 0,
          "The ESP32 needs a little help: hold down its BOOT button, press ▶ Run, and let go when "
          "the upload starts."}},
    {"esp32-no-serial-data.txt", nullptr, "zh",
     Hint{"esp32Boot", 0,
          "ESP32 需要你帮一下:按住板子上的 BOOT 键,点 ▶ 运行,看到开始上传再松手。"}},
    {"esp32-port-busy.txt", nullptr, "en",
     Hint{"portBusy", 0,
          "Another program is using the board's port (maybe the Serial Monitor). Close it, then "
          "press ▶ Run again."}},
    {"esp32-permission-denied.txt", nullptr, "en",
     Hint{"portDenied", 0,
          "The computer didn't let this app use the board's port. Ask a grown-up to give it "
          "permission, then press ▶ Run again."}},
    {"esp32-no-port.txt", nullptr, "en",
     Hint{"boardNotAnswering", 0,
          "The board didn't answer. Check that the USB cable is plugged in, pick the right port, "
          "and press ▶ Run again."}},
};

// All rows run even after one fails, because EXPECT_EQ does not stop the loop; the fixture name
// tells which row broke.
TEST(ExplainRunOutput, ExplainsTheRealToolsTexts) {
  for (const FixtureCase& c : kFixtures) {
    // The null check must come before readFixture, which takes a std::string, and building one
    // from a null pointer is undefined. Upload rows therefore pass an empty sketch.
    const std::string sketch = c.sketch ? readFixture(c.sketch) : "";
    EXPECT_EQ(explainRunOutput(readFixture(c.fixture), sketch, c.lang), c.hint) << c.fixture;
  }
}

// Lines as other compilers and systems write them, against a small sketch.
struct LineCase {
  const char* name;
  const char* output;
  // nullopt here checks silence: a hint given for such a text fails the case just as a wrong hint
  // does.
  std::optional<Hint> hint;
};

constexpr const char* kSketch =
    "const int ledPin = 9;\n"
    "void setup() {\n"
    "  pinMode(ledPin, OUTPUT);  // the LED\n"
    "\n"
    "  // wait a moment\n"
    "}\n"
    "void loop() {\n"
    "  Serial.printn(1);\n"
    "}\n";

const LineCase kLines[] = {
    {"a newer gcc points at the line that lacks the ;",
     "C:\\Users\\mia\\sketch\\sketch.ino:3:28: error: expected ';' before '}' token",
     Hint{"missingSemicolon", 3,
          "Line 3: a ; is missing at the end. Every instruction ends with a semicolon ;"}},
    {"the token after the gap starts its line: the ; belongs to the last line of code before it",
     "/tmp/s/s.ino:6:1: error: expected ';' before '}' token",
     Hint{"missingSemicolon", 3,
          "Line 3: a ; is missing at the end. Every instruction ends with a semicolon ;"}},
    {"a declaration without its ;", "/tmp/s/s.ino:2:1: error: expected ',' or ';' before 'void'",
     Hint{"missingSemicolon", 1,
          "Line 1: a ; is missing at the end. Every instruction ends with a semicolon ;"}},
    {"a newer gcc's own suggestion is used",
     "/tmp/s/s.ino:3:3: error: 'pinmode' was not declared in this scope; did you mean 'pinMode'?",
     Hint{"notDeclared", 3,
          "Line 3: the computer doesn't know the word pinmode. Did you mean pinMode? Big and small "
          "letters matter!"}},
    {"no likely name: advice instead",
     "/tmp/s/s.ino:3:3: error: 'sparkle' was not declared in this scope",
     Hint{
         "notDeclared", 3,
         "Line 3: the computer doesn't know the word sparkle. Check the spelling, or make it first "
         "(like int sparkle = 0;) before you use it."}},
    {"a name of the sketch is a likely name",
     "/tmp/s/s.ino:3:3: error: 'ledPn' was not declared in this scope",
     Hint{"notDeclared", 3,
          "Line 3: the computer doesn't know the word ledPn. Did you mean ledPin? Big and small "
          "letters matter!"}},
    {"a member of something that is not Serial gets no guess",
     "/tmp/s/s.ino:8:10: error: 'class Servo' has no member named 'writ'",
     Hint{"noMember", 8, "Line 8: Servo has no command called writ. Check the spelling."}},
    {"an error before a warning wins",
     "/tmp/s/s.ino:3:9: warning: suggest parentheses around assignment used as truth value\n"
     "/tmp/s/s.ino:6:1: error: expected ';' before '}' token",
     Hint{"missingSemicolon", 3,
          "Line 3: a ; is missing at the end. Every instruction ends with a semicolon ;"}},
    {"the first error decides, even when it is unknown",
     "/tmp/s/s.ino:2:1: error: 'x' does not name a type\n"
     "/tmp/s/s.ino:6:1: error: expected ';' before '}' token",
     std::nullopt},
    {"a missing library is not a missing board",
     "/tmp/s/s.ino:1:10: fatal error: Servo.h: No such file or directory", std::nullopt},
    {"Windows names a busy port 'Access is denied'",
     "avrdude: ser_open(): can't open device \"\\\\.\\COM3\": Access is denied.",
     Hint{"portBusy", 0,
          "Another program is using the board's port (maybe the Serial Monitor). Close it, then "
          "press ▶ Run again."}},
    {"avrdude 6 out of sync", "avrdude: stk500_getsync() attempt 10 of 10: not in sync: resp=0x00",
     Hint{"boardNotAnswering", 0,
          "The board didn't answer. Check that the USB cable is plugged in, pick the right port, "
          "and press ▶ Run again."}},
    {"a good run says nothing",
     "▶ Compiling…\nSketch uses 1542 bytes (0%) of program storage space.\n✅ Compiled\n",
     std::nullopt},
    {"nothing at all", "", std::nullopt},
};

TEST(ExplainRunOutput, ReadsEachLineAsTheToolsWriteIt) {
  // The language is fixed to English, so the expected sentences in kLines are English only.
  for (const LineCase& c : kLines)
    EXPECT_EQ(explainRunOutput(c.output, kSketch, "en"), c.hint) << c.name;
}

}  // namespace
}  // namespace voltwise
