/*
 * Checks the commands from the outside: a call goes in by name with JSON arguments, and the tests
 * look at the answer and at the command lines the fake Arduino tool recorded. setScenario()
 * decides what that tool prints, writes and returns, and removeTool() takes it away. Most calls go
 * through dispatch(), which gives the answer as the page sees it, with a failure reduced to its
 * text; the category test calls dispatchCommand() directly because that text no longer carries the
 * category.
 */
#include "commands/dispatcher.h"

#include <gtest/gtest.h>

#include "commands/testing/page_answer.h"
#include "toolchain/sketch_runner.h"
#include "toolchain/testing/fake_arduino_cli.h"

namespace voltwise::host {
namespace {

using Json = nlohmann::ordered_json;
using testing::dispatch;
using testing::PageAnswer;

class DispatchCommand : public testing::FakeArduinoCliTest {};

// A failed answer holds its message as a plain JSON string in value, so comparing with Json(text)
// also rules out an error object.
void expectFailure(const PageAnswer& outcome, const std::string& text) {
  EXPECT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.value, Json(text));
}

TEST_F(DispatchCommand, UnknownCommand) {
  expectFailure(dispatch("flash_board", Json::object()), "Command flash_board not found");
  // The name is put into the message as it came, so an empty one leaves two spaces in a row.
  expectFailure(dispatch("", Json::object()), "Command  not found");
}

TEST_F(DispatchCommand, ArgumentDecodingFailures) {
  struct Case {
    const char* command;
    const char* args;
    const char* text;
  };
  // Several cases hold more than one mistake to pin which is reported. {"core":5} lacks code,
  // which is read before core, so the missing code wins; with fqbn 7 and core null, fqbn wins.
  // Arguments given as an array have no keys, so even the right three texts in the right order
  // count as a missing code.
  const Case cases[] = {
      {"run_sketch", R"({"code":"x","fqbn":"a:b:c"})",
       "invalid args `core` for command `run_sketch`: command run_sketch missing required key "
       "core"},
      {"run_sketch", R"({"core":5})",
       "invalid args `code` for command `run_sketch`: command run_sketch missing required key "
       "code"},
      {"run_sketch", R"({"code":"x","fqbn":7,"core":null})",
       "invalid args `fqbn` for command `run_sketch`: invalid type: number `7`, expected a string"},
      {"run_sketch", R"({"code":"x","fqbn":"a:b:c","core":null})",
       "invalid args `core` for command `run_sketch`: invalid type: null, expected a string"},
      {"run_sketch", R"({"code":"x","fqbn":"a:b:c","core":"a:b","coreIndexUrl":false})",
       "invalid args `coreIndexUrl` for command `run_sketch`: invalid type: boolean `false`, "
       "expected a string or null"},
      {"run_sketch", R"({"code":"x","fqbn":"a:b:c","core":"a:b","port":["COM3"]})",
       "invalid args `port` for command `run_sketch`: invalid type: array, expected a string or "
       "null"},
      {"run_sketch", R"(["x","a:b:c","a:b"])",
       "invalid args `code` for command `run_sketch`: command run_sketch missing required key "
       "code"},
      {"compile_sketch", R"({"code":"x","fqbn":"a:b:c","core":"a:b","coreIndexUrl":1})",
       "invalid args `coreIndexUrl` for command `compile_sketch`: invalid type: number `1`, "
       "expected a string or null"},
      {"save_text_file", R"({"content":"x"})",
       "invalid args `path` for command `save_text_file`: command save_text_file missing required "
       "key path"},
      {"save_text_file", R"({"path":"/tmp/x","content":{"text":"x"}})",
       "invalid args `content` for command `save_text_file`: invalid type: object, expected a "
       "string"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    expectFailure(dispatch(c.command, Json::parse(c.args)), c.text);
  }
  // Decoding has to fail before the work begins, so the fake tool must have recorded no command
  // line after all the cases.
  EXPECT_TRUE(commandLines().empty()) << "a command body ran";
}

// The page's malformed calls are told apart from failures of the work itself.
TEST_F(DispatchCommand, FailureCategories) {
  // With no tool present, a call that gets as far as starting it fails as system, which sets it
  // apart from calls stopped earlier.
  removeTool();
  struct Case {
    const char* command;
    const char* args;
    Failure::Category category;
  };
  // The third and fourth cases differ only in fqbn and core. The third is refused although the
  // tool is gone, so that request is turned down before the tool is needed; the fourth gets past
  // that point and fails for want of the tool.
  const Case cases[] = {
      {"flash_board", "{}", Failure::invalidCall},
      {"run_sketch", R"({"code":"x"})", Failure::invalidCall},
      {"run_sketch", R"({"code":"","fqbn":"a:b:c","core":"x:y"})", Failure::refused},
      {"run_sketch", R"({"code":"","fqbn":"arduino:avr:mega","core":"arduino:avr"})",
       Failure::system},
      {"save_text_file", R"({"path":"/nonexistent/voltwise/a.ino","content":""})", Failure::system},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.args);
    const Result<Json> result = dispatchCommand(c.command, Json::parse(c.args));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.failure().category, c.category);
  }
}

TEST_F(DispatchCommand, RunSketchTreatsAbsentAndNullOptionalsAlike) {
  // The three calls leave the optional keys out, give them as null, and give an empty port with an
  // unknown key. An empty port counts as no port, and the extra key is ignored because the command
  // looks up only the names it knows.
  const char* compileOnly[] = {
      R"({"code":"","fqbn":"arduino:avr:mega","core":"arduino:avr"})",
      R"({"code":"","fqbn":"arduino:avr:mega","core":"arduino:avr","coreIndexUrl":null,"port":null})",
      R"({"code":"","fqbn":"arduino:avr:mega","core":"arduino:avr","port":"","extra":1})",
  };
  for (const char* args : compileOnly) {
    SCOPED_TRACE(args);
    const PageAnswer outcome = dispatch("run_sketch", Json::parse(args));
    // Has to stop the test here if it fails, since get<std::string>() throws on any other kind of
    // value.
    ASSERT_TRUE(outcome.value.is_string());
    EXPECT_TRUE(outcome.ok) << outcome.value.get<std::string>();
    EXPECT_NE(outcome.value.get<std::string>().find("No port selected"), std::string::npos);
  }
  // The recorded lines cover all three runs. Only "core" and "compile" may appear, so an upload
  // started without a port would show up here.
  for (const auto& line : commandLines()) {
    EXPECT_TRUE(line.front() == "core" || line.front() == "compile") << line.front();
  }
}

TEST_F(DispatchCommand, RunSketchFailureIsPlainText) {
  removeTool();
  const PageAnswer outcome = dispatch(
      "run_sketch", Json::parse(R"({"code":"","fqbn":"arduino:avr:mega","core":"arduino:avr"})"));
  expectFailure(outcome, "arduino-cli not found: program not found");
}

// The program for the simulated board: the compile's log and the image the tool wrote beside the
// sketch; a tool that writes none, or one too big for any board, ends the run with a line of its
// own after the log.
TEST_F(DispatchCommand, CompileSketchAnswersTheLogAndTheImage) {
  const Json request =
      Json::parse(R"({"code":"void setup(){}","fqbn":"arduino:avr:mega","core":"arduino:avr"})");
  const std::string log =
      "▶ Compiling…\nSketch uses 1490 bytes (0%) of program storage space. Maximum is 253952 "
      "bytes.\nGlobal variables use 9 bytes (0%) of dynamic memory, leaving 8183 bytes for local "
      "variables. Maximum is 8192 bytes.\n✅ Compiled\n";
  // No scenario is set before this call, so the expected log and the one-line image are the fake
  // tool's own defaults.
  const PageAnswer compiled = dispatch("compile_sketch", request);
  EXPECT_TRUE(compiled.ok) << compiled.value.dump();
  EXPECT_EQ(compiled.value, (Json{{"log", log}, {"image", ":00000001FF\n"}}));
  // The compile is the last thing the command runs, so it is the last line recorded. Its six words
  // are four fixed ones, then the output folder and the sketch folder.
  const testing::CommandLine compile = commandLines().back();
  ASSERT_EQ(compile.size(), 6U);
  EXPECT_EQ(std::vector(compile.begin(), compile.begin() + 4),
            (testing::CommandLine{"compile", "--fqbn", "arduino:avr:mega", "--output-dir"}));
  // The output folder is the sketch folder's path with "_image" added, so it lies beside the
  // sketch and not inside it.
  EXPECT_EQ(compile[4], compile[5] + "_image");
  EXPECT_EQ(lastSketch(), "void setup(){}");

  struct Case {
    std::string compileAnswer;
    const char* ending;
  };
  // The limit itself is allowed: an image of MAX_IMAGE_BYTES is answered in full, and one byte
  // more is a failure.
  const std::string atTheLimit = std::to_string(MAX_IMAGE_BYTES);
  const std::string overTheLimit = std::to_string(MAX_IMAGE_BYTES + 1);
  // In the first two cases the compile itself succeeds, so the log keeps its "✅ Compiled" line and
  // the reason follows after a blank line. In the third the tool exits with 1, and its own error
  // line comes before the closing one.
  const Case cases[] = {
      {R"("image":null)", "✅ Compiled\n\n❌ The compiler made no program to run."},
      {R"("imageBytes":)" + overTheLimit,
       "✅ Compiled\n\n❌ The compiled program is too big to run."},
      {R"("stderr":"sketch.ino:1:1: error: boom\n","exit":1,"image":null)",
       "error: boom\n\n❌ Compile failed — check the line above."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.compileAnswer);
    setScenario(R"({"commands":{"compile":{)" + c.compileAnswer + "}}}");
    const PageAnswer failed = dispatch("compile_sketch", request);
    EXPECT_FALSE(failed.ok);
    // Only the ending is compared, because the failure text starts with the log up to that point.
    EXPECT_TRUE(failed.value.get<std::string>().ends_with(c.ending)) << failed.value.dump();
  }
  setScenario(R"({"commands":{"compile":{"imageBytes":)" + atTheLimit + "}}}");
  const PageAnswer largest = dispatch("compile_sketch", request);
  EXPECT_TRUE(largest.ok);
  // The size is checked as well as success, so an image cut short on its way to the answer would
  // be noticed.
  EXPECT_EQ(largest.value["image"].get<std::string>().size(), MAX_IMAGE_BYTES);
}

TEST_F(DispatchCommand, ListPortsFromEachDocumentShape) {
  struct Case {
    const char* fixture;
    const char* ports;
  };
  // Each fixture gives one port with a known board and one without. The known board's label joins
  // its name and address, while the other's label is the address alone, with null for board and
  // fqbn.
  const Case cases[] = {
      {"board-list-current.json",
       R"([{"address":"/dev/ttyACM0","label":"Arduino Mega or Mega 2560 — /dev/ttyACM0",)"
       R"("board":"Arduino Mega or Mega 2560","fqbn":"arduino:avr:mega"},)"
       R"({"address":"/dev/ttyS0","label":"/dev/ttyS0","board":null,"fqbn":null}])"},
      {"board-list-older.json",
       R"([{"address":"/dev/ttyUSB1","label":"ESP32 Dev Module — /dev/ttyUSB1",)"
       R"("board":"ESP32 Dev Module","fqbn":"esp32:esp32:esp32"},)"
       R"({"address":"/dev/ttyUSB0","label":"/dev/ttyUSB0","board":null,"fqbn":null}])"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    // The tool exits with 1 here and the call still succeeds: ports are taken from what it
    // printed, whatever its exit code.
    setScenario(std::string(R"({"commands":{"board list":{"stdoutFile":"fixtures/)") + c.fixture +
                R"(","exit":1}}})");
    const PageAnswer outcome = dispatch("list_ports", Json{{"ignored", true}});
    EXPECT_TRUE(outcome.ok);
    // Compared as text so that the order of the keys counts too; parsing and dumping the expected
    // list first gives both sides the same spacing.
    EXPECT_EQ(outcome.value.dump(), Json::parse(c.ports).dump());
  }
  EXPECT_EQ(commandLines().front(), (testing::CommandLine{"board", "list", "--format", "json"}));
}

TEST_F(DispatchCommand, ListPortsIsNotHeldUpByAHelperTheToolLeavesBehind) {
  // The real tool's board discovery can outlive it with the output pipes still open.
  const auto pidFile = tempDir() / "helper.pid";
  // The helper is set to stay for 600 seconds, so a listing that waited for it would stall the
  // test visibly.
  setScenario(R"({"commands":{"board list":{"stdoutFile":"fixtures/board-list-current.json",)"
              R"("leaveHelper":{"seconds":600,"pidFile":)" +
              Json(pidFile.string()).dump() + R"(}}}})");
  const PageAnswer outcome = dispatch("list_ports", Json::object());
  // The fixture holds two ports, so both must arrive even though the helper is still there when
  // the tool exits.
  EXPECT_EQ(outcome.value.size(), 2U) << outcome.value.dump();
  testing::expectProcessEnded(pidFile);
}

TEST_F(DispatchCommand, ListPortsNeverFails) {
  setScenario(R"({"commands":{"board list":{"stdout":"Error: not JSON","exit":2}}})");
  // Null arguments are accepted because list_ports never reads them. Output that is not JSON, here
  // with exit code 2, gives an empty list.
  EXPECT_EQ(dispatch("list_ports", nullptr).value, Json::array());
  // A missing tool also means no ports, whereas the same situation makes run_sketch fail.
  removeTool();
  const PageAnswer outcome = dispatch("list_ports", Json::object());
  EXPECT_TRUE(outcome.ok);
  EXPECT_EQ(outcome.value, Json::array());
}

}  // namespace
}  // namespace voltwise::host
