// run_sketch through the dispatcher with tools/avr-arduino-cli as the tool: the lessons' Mega
// sketches are compiled for real by Debian's AVR compiler, and a mistake gives its real error.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "circuit/boards.h"
#include "circuit/lessons.h"
#include "commands/testing/page_answer.h"
#include "toolchain/testing/fake_arduino_cli.h"

namespace voltwise::host {
namespace {

using Json = nlohmann::ordered_json;

class RealCompiler : public testing::FakeArduinoCliTest {
 protected:
  void SetUp() override {
    FakeArduinoCliTest::SetUp();
    useTool(VOLTWISE_AVR_ARDUINO_CLI);
    // The stand-in keeps the compiled core and the builds there; the uploads go to a folder here.
    setEnv("XDG_CACHE_HOME", (tempDir() / "cache").string());
    setEnv("AVR_ARDUINO_CLI_UPLOADS", (tempDir() / "uploads").string());
  }

  static testing::PageAnswer run(const std::string& code, const char* port) {
    Json args = request(code);
    args["port"] = port;
    return testing::dispatch("run_sketch", args);
  }

  static Json request(const std::string& code) {
    const BoardProfile& mega = boardById("mega");
    return Json{
        {"code", code}, {"fqbn", mega.fqbn}, {"core", mega.core}, {"coreIndexUrl", nullptr}};
  }
};

TEST_F(RealCompiler, CompilesTheLessonsAndExplainsAMistake) {
  const std::regex sizeLines(
      "Sketch uses [0-9]+ bytes \\([0-9]+%\\) of program storage space\\. Maximum is 253952 "
      "bytes\\.\nGlobal variables use [0-9]+ bytes \\([0-9]+%\\) of dynamic memory, leaving "
      "[0-9]+ bytes for local variables\\. Maximum is 8192 bytes\\.\n");
  const std::vector<Lesson> lessons = lessonsForBoard(boardById("mega"));
  ASSERT_EQ(lessons.size(), 4U);
  for (const Lesson& lesson : lessons) {
    for (const std::string& code : {lesson.code.en, lesson.code.zh}) {
      SCOPED_TRACE(lesson.id + "\n" + code);
      const testing::PageAnswer outcome = run(code, "");
      const std::string text = outcome.value.get<std::string>();
      EXPECT_TRUE(outcome.ok) << text;
      EXPECT_TRUE(std::regex_search(text, sizeLines)) << text;
    }
  }

  // The first lesson with its first statement's semicolon missing.
  std::string broken = lessons.front().code.en;
  const std::size_t semicolon = broken.find(';');
  broken.erase(semicolon, 1);
  const int line =
      1 + static_cast<int>(std::count(
              broken.begin(), broken.begin() + static_cast<std::ptrdiff_t>(semicolon), '\n'));
  const testing::PageAnswer failed = run(broken, "upload-to-file");
  const std::string text = failed.value.get<std::string>();
  EXPECT_FALSE(failed.ok);
  EXPECT_TRUE(std::regex_search(
      text, std::regex("/voltwise_sketch/voltwise_sketch\\.ino:" + std::to_string(line + 1) +
                       ":[0-9]+: error: expected [^ ]*;[^ ]* before [^ ]*\\}[^ ]* token\n")))
      << text;
  EXPECT_TRUE(text.ends_with("\n❌ Compile failed — check the line above.")) << text;
  EXPECT_FALSE(std::filesystem::exists(tempDir() / "uploads")) << "a broken sketch was uploaded";

  // "Uploading" writes the built image to a file.
  const testing::PageAnswer flashed = run(lessons.front().code.en, "upload-to-file");
  EXPECT_TRUE(flashed.ok) << flashed.value.get<std::string>();
  EXPECT_TRUE(flashed.value.get<std::string>().ends_with("✅ Flashed to the board 🎉\n"));
  EXPECT_EQ(testing::readFile(tempDir() / "uploads" / "voltwise_sketch.ino.hex").rfind(":", 0), 0U)
      << "no Intel HEX image was written";

  // For the simulated board the image comes back with the log, the one the upload would write.
  const testing::PageAnswer compiled =
      testing::dispatch("compile_sketch", request(lessons.front().code.en));
  ASSERT_TRUE(compiled.ok) << compiled.value.dump();
  EXPECT_TRUE(std::regex_search(compiled.value["log"].get<std::string>(), sizeLines));
  EXPECT_EQ(compiled.value["image"].get<std::string>(),
            testing::readFile(tempDir() / "uploads" / "voltwise_sketch.ino.hex"));
}

}  // namespace
}  // namespace voltwise::host
