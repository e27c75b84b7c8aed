/*
 * Drives SketchRunner::run_sketch against a scripted arduino-cli and compares the exact text a run
 * ends with, the commands the tool received and the folders left behind. A test puts a scenario
 * into the environment, calls run(), which flattens the Result into an Answer, then reads the
 * fake's logs through commandLines(), toolSteps() or lastSketch(). The scenario has to be set
 * before the run, because the fake is a separate program that learns it from there. Expected texts
 * are joined from the constants below, so a reworded message in the runner has to be reworded here
 * too.
 */
#include "toolchain/sketch_runner.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <fstream>
#include <functional>

#include "circuit/boards.h"
#include "toolchain/process_runner.h"
#include "toolchain/testing/fake_arduino_cli.h"

namespace voltwise::host {
namespace {

using testing::CommandLine;

// These pieces are joined without separators, so each carries its own newlines. Tool text that
// ends in a newline followed by kCompileFailure therefore gives a blank line in the expected log.
constexpr const char* kCompiling = "▶ Compiling…\n";
constexpr const char* kCompiled = "✅ Compiled\n";
constexpr const char* kCompileFailure = "\n❌ Compile failed — check the line above.";
constexpr const char* kCompileTimeOut =
    "\n⏱️ Compiling took too long and was stopped. Try ▶ Run again.";
constexpr const char* kNoPort =
    "\nℹ️ No port selected — compiled only, not uploaded.\n"
    "Plug in the board, pick a port below, then ▶ Run to flash it.\n";
constexpr const char* kUploading = "\n▶ Uploading to COM3 …\n";
constexpr const char* kUploadTimeOut =
    "\n⏱️ Upload got stuck and was stopped (the board didn't answer).\n"
    "• Is the board plugged in with the USB cable?\n"
    "• Is the right port selected (the ✓ one)?\n"
    "• Close Arduino IDE / Serial Monitor if they're open.";
constexpr const char* kUploadFailure =
    "\n❌ Upload failed.\n"
    "• Make sure the right port is selected (the one marked ✓ in the chat).\n"
    "• Close other programs using the board (Arduino IDE / Serial Monitor) — only one can use the "
    "port at a time.\n"
    "• Check the USB cable and that the board is plugged in.";
constexpr const char* kFlashed = "✅ Flashed to the board 🎉\n";

// Tool output that must show in the log: text on both streams, in that order.
constexpr const char* kCompilerSays =
    R"({"stdout":"Sketch uses 924 bytes.\n","stderr":"warning: unused x\n")";
// Like kCompilerSays, this lacks its closing brace, so a case can append "exit" or "sleep" to the
// object before closing it. In a raw string the \n stays two characters, which the JSON parser
// turns into a newline.
constexpr const char* kUploaderSays = R"({"stdout":"Writing…\n","stderr":"avrdude done.\n")";
// The decoded form of kCompilerSays: stdout first, then stderr. A std::string, so that kCompiling
// + kCompilerText concatenates; two plain pointers could not be added.
const std::string kCompilerText = "Sketch uses 924 bytes.\nwarning: unused x\n";
const std::string kUploaderText = "Writing…\navrdude done.\n";

// A Mega sketch with no extra index, a pair the board table accepts. The values follow the order
// of RunRequest's fields, so a field inserted there shifts them.
RunRequest request(std::optional<std::string> port) {
  return {"void setup(){}\nvoid loop(){}\n", "arduino:avr:mega", "arduino:avr", std::nullopt,
          std::move(port)};
}

// What the page is answered: ok with the RunLog, or not ok with the text the run ended with.
struct Answer {
  bool ok;
  std::string text;
};

Answer run(const SketchRunner& runner, const RunRequest& request) {
  const Result<std::string> result = runner.run_sketch(request);
  return {result.ok(), result.ok() ? result.value() : result.error()};
}

class RunSketch : public testing::FakeArduinoCliTest {
 protected:
  // Where the runner makes its sketch folders.
  std::filesystem::path appFolder() const { return runtimeDir() / "voltwise"; }

  // The command lines after the board-support check, e.g. {"compile", "upload"}.
  std::vector<std::string> toolSteps() const {
    std::vector<std::string> steps;
    for (const CommandLine& line : commandLines()) {
      // Only the exact line "core list" is dropped. A setup command such as "core update-index"
      // stays in and shows up as "core", so a step list without "core" also proves that nothing
      // was installed.
      if (line != CommandLine{"core", "list"}) steps.push_back(line.front());
    }
    return steps;
  }
};

// Walks through the ways a run can end once the package is in place. None of the cases expects a
// "core" step, so each relies on the fake reporting arduino:avr as installed when the scenario
// does not say otherwise.
TEST_F(RunSketch, OutcomeOfEachStep) {
  struct Case {
    const char* name;
    std::string commands;  // the fake's answers to compile and upload
    std::optional<std::string> port;
    bool ok;
    std::string text;
    std::vector<std::string> steps;
    SketchRunner::Limits limits = {};  // short only where the step is meant to run past it
  };
  // Each fragment is one member of the scenario's "commands" object, such as "compile":{…}. Cases
  // join them with a comma, and the loop adds the braces around them.
  const std::string compileOk = std::string(R"("compile":)") + kCompilerSays + "}";
  const std::string uploadOk = std::string(R"("upload":)") + kUploaderSays + "}";
  // The log only grows, so the expected texts build on each other: uploadLog is compileLog plus
  // the success line and the upload line.
  const std::string compileLog = kCompiling + kCompilerText;
  const std::string uploadLog = compileLog + kCompiled + kUploading;
  // A step that fails keeps its tool output in the expected text, while one stopped at its limit
  // loses it: "not in sync" is expected, "Connecting…" is not. The stopped steps sleep 30 s
  // against a limit of 1 s, so they cannot finish in time by chance.
  const Case cases[] = {
      {"flashed",
       compileOk + "," + uploadOk,
       "COM3",
       true,
       uploadLog + kUploaderText + kFlashed,
       {"compile", "upload"}},
      {"no port", compileOk, std::nullopt, true, compileLog + kCompiled + kNoPort, {"compile"}},
      {"empty port", compileOk, "", true, compileLog + kCompiled + kNoPort, {"compile"}},
      {"compile fails, no upload even with a port",
       std::string(R"("compile":)") + kCompilerSays + R"(,"exit":1})",
       "COM3",
       false,
       compileLog + kCompileFailure,
       {"compile"}},
      {"compile runs past the limit",
       std::string(R"("compile":)") + kCompilerSays + R"(,"sleep":30})",
       "COM3",
       false,
       kCompiling + std::string(kCompileTimeOut),
       {"compile"},
       {.compileSecs = 1}},
      {"upload fails",
       compileOk + R"(,"upload":{"stderr":"not in sync\n","exit":1})",
       "COM3",
       false,
       uploadLog + "not in sync\n" + kUploadFailure,
       {"compile", "upload"}},
      {"upload gets stuck",
       compileOk + R"(,"upload":{"stdout":"Connecting…\n","sleep":30})",
       "COM3",
       false,
       uploadLog + kUploadTimeOut,
       {"compile", "upload"},
       {.uploadSecs = 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setScenario(R"({"commands":{)" + c.commands + "}}");
    // The fake appends to its log across runs, so without this the steps of earlier cases would be
    // counted again. On the first pass there is no file, which remove() accepts.
    std::filesystem::remove(tempDir() / "commands.log");
    RunRequest r = request(c.port);
    const Answer outcome = run(SketchRunner(c.limits), r);
    EXPECT_EQ(outcome.ok, c.ok);
    EXPECT_EQ(outcome.text, c.text);
    EXPECT_EQ(toolSteps(), c.steps);
  }
}

TEST_F(RunSketch, PassesTheBoardAndAFreshSketchFolderToTheToolAndRemovesIt) {
  const BoardProfile& esp32 = boardById("esp32");
  RunRequest r = request("/dev/ttyACM0");
  r.fqbn = esp32.fqbn;
  r.core = esp32.core;
  r.coreIndexUrl = esp32.coreIndexUrl;
  // Text outside ASCII shows that the code reaches the sketch file byte for byte.
  r.code = "// 点亮 LED ✓\nvoid setup(){}\n";
  // With the package already installed, the setup adds no commands and the run leaves exactly
  // three lines.
  setScenario(R"({"installed":["esp32:esp32"]})");
  EXPECT_TRUE(run(SketchRunner(), r).ok);
  const std::vector<CommandLine> lines = commandLines();
  // An ASSERT, because the lines below index into the vector and must not run on a shorter one.
  ASSERT_EQ(lines.size(), 3U);
  // The run picks the folder's name itself, so the test takes it from the end of the compile
  // command and then requires the upload to name the same folder.
  const std::filesystem::path sketch = lines[1].back();
  EXPECT_EQ(lines,
            (std::vector<CommandLine>{
                {"core", "list"},
                {"compile", "--fqbn", "esp32:esp32:esp32", sketch.string()},
                {"upload", "-p", "/dev/ttyACM0", "--fqbn", "esp32:esp32:esp32", sketch.string()}}));
  // The layout is appFolder(), then a folder of the run's own, then voltwise_sketch; hence the two
  // parent_path() steps below.
  EXPECT_EQ(sketch.filename(), "voltwise_sketch");
  // (On Windows the folders above the sketch folder are given by their short names.)
  EXPECT_TRUE(std::filesystem::equivalent(sketch.parent_path().parent_path(), appFolder()))
      << sketch;
  EXPECT_EQ(lastSketch(), r.code);
  EXPECT_TRUE(std::filesystem::is_empty(appFolder())) << "the run's folder was left behind";

  // The next run gets a folder of its own.
  EXPECT_TRUE(run(SketchRunner(), r).ok);
  // The log now holds six lines, three for each run. Index 3 is the second "core list" and index 4
  // the second compile, whose last argument is the new folder.
  EXPECT_NE(commandLines()[4].back(), sketch.string());
}

// Package and index are judged as a pair: a known package is refused when its index is foreign,
// missing or not expected, and a package id has to match in full.
TEST_F(RunSketch, RefusesBoardPackagesOutsideTheBoardTable) {
  const std::optional<std::string> esp32Index = boardById("esp32").coreIndexUrl;
  struct Case {
    const char* name;
    std::string core;
    std::optional<std::string> coreIndexUrl;
  };
  const Case cases[] = {
      {"unknown package", "evil:avr", std::nullopt},
      {"no package", "", std::nullopt},
      {"Mega package from an extra index", "arduino:avr", "https://example.org/index.json"},
      {"ESP32 package from another index", "esp32:esp32", "https://example.org/index.json"},
      {"ESP32 package without its index", "esp32:esp32", std::nullopt},
      {"a package id that only contains a known one", "arduino:avr2", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunRequest r = request("COM3");
    r.core = c.core;
    r.coreIndexUrl = c.coreIndexUrl;
    const Answer outcome = run(SketchRunner(), r);
    EXPECT_FALSE(outcome.ok);
    // The package is quoted even when it is empty, and an absent index is worded differently from
    // a given one: "evil:avr" without an index reads "evil:avr" from the default index.
    EXPECT_EQ(outcome.text,
              "❌ Board package refused: \"" + c.core + "\" from " +
                  (c.coreIndexUrl ? "\"" + *c.coreIndexUrl + "\"" : "the default index") +
                  " is not one of this app's boards (arduino:avr, esp32:esp32). Nothing was "
                  "installed.");
  }
  // Checked once after the loop: nothing clears the log or the folder in between, so a trace left
  // by any of the cases would still be here.
  EXPECT_TRUE(commandLines().empty()) << "a tool ran";
  EXPECT_FALSE(std::filesystem::exists(appFolder())) << "a sketch folder was made";
}

TEST_F(RunSketch, SetupRunningPastItsLimitEndsTheRun) {
  setScenario(R"({"installed":[],"commands":{"core update-index":{"sleep":30}}})");
  SketchRunner::Limits limits;
  // Only the index update gets a short limit; the other setup steps and the compile keep their
  // defaults, so the time-out can come from this step alone.
  limits.setup.updateIndexSecs = 1;
  const Answer outcome = run(SketchRunner(limits), request("COM3"));
  EXPECT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.text,
            "⏳ First-time setup: installing board support (arduino:avr)… this can take a while "
            "(big download).\n\n⏱️ Installing board support took too long and was stopped. "
            "Check the internet connection, then try ▶ Run again.");
  // toolSteps() leaves out the "core list" check, so the single "core" is the index update. An
  // install or a compile after it would add an entry.
  EXPECT_EQ(toolSteps(), (std::vector<std::string>{"core"})) << "only the index update ran";
}

TEST_F(RunSketch, FirstRunOfAPackageStartsWithTheSetupLine) {
  setScenario(R"({"installed":[],"commands":{"core install":{"stderr":"Installed.\n"}}})");
  const Answer outcome = run(SketchRunner(), request(std::nullopt));
  // Only the part ahead of kCompiling is compared; OutcomeOfEachStep covers the lines after it.
  EXPECT_EQ(outcome.text.substr(0, outcome.text.find(kCompiling)),
            "⏳ First-time setup: installing board support (arduino:avr)… this can take a while "
            "(big download).\nInstalled.\n");
}

TEST_F(RunSketch, ToolOutputThatIsNotUtf8IsReplaced) {
  // The byte ff never occurs in UTF-8 and becomes one U+FFFD. The bytes e2 9c begin a three-byte
  // character that is cut short, and the pair becomes a single U+FFFD, not two. Stderr has no
  // final newline, so kCompiled follows it directly.
  setScenario(R"({"commands":{"compile":{"stdoutHex":"6f6bff0a","stderrHex":"e29c"}}})");
  EXPECT_EQ(run(SketchRunner(), request(std::nullopt)).text,
            kCompiling + std::string("ok\xEF\xBF\xBD\n\xEF\xBF\xBD") + kCompiled + kNoPort);
}

TEST_F(RunSketch, ChattyCompilerWithinTheLimitKeepsTheStartAndEndOfEachStream) {
  setScenario(R"({"commands":{"compile":{"floodStdout":3000000,"floodStderr":3000000}}})");
  // The limit leaves ample time for six million bytes, so the test is about trimming and not about
  // the time-out.
  const Answer outcome = run(SketchRunner({.compileSecs = 60}), request(std::nullopt));
  EXPECT_TRUE(outcome.ok);
  // Each stream keeps OUTPUT_CAP_BYTES of its 3,000,000 bytes, and the note names the difference.
  const std::string cut =
      "\n[… " + std::to_string(3000000 - OUTPUT_CAP_BYTES) + " bytes of output cut …]\n";
  const std::size_t stream = OUTPUT_CAP_BYTES + cut.size();
  // The factor 2 stands for stdout and stderr, which are trimmed separately and each get a note of
  // their own.
  EXPECT_EQ(outcome.text.size(), std::string(kCompiling).size() + 2 * stream +
                                     std::string(kCompiled).size() + std::string(kNoPort).size());
  // find() returns the first note, the one in stdout. It sits after half of the cap, which shows
  // that as much is kept from the start as from the end.
  EXPECT_EQ(outcome.text.find(cut), std::string(kCompiling).size() + OUTPUT_CAP_BYTES / 2);
}

TEST_F(RunSketch, NoToolAtAll) {
  removeTool();
  const Answer outcome = run(SketchRunner(), request("COM3"));
  EXPECT_FALSE(outcome.ok);
  // The text holds no kCompiling line: the missing tool already ends the run at the package check.
  EXPECT_EQ(outcome.text, "arduino-cli not found: program not found");
}

// POSIX only: the tool that removes itself is a shell script, and the planted entries' refusals are
// the POSIX texts (Windows refuses links in sketch_folder.windows.test.cpp).
#ifndef _WIN32
TEST_F(RunSketch, UploaderThatCannotBeStarted) {
  // A tool that is gone by the time of the upload (it removes itself while compiling).
  const auto bin = tempDir() / "bin";
  std::filesystem::create_directories(bin);
  // On "compile" the script deletes its own file through $0 and then still hands over to the fake
  // by its full path, so the compile succeeds and the upload finds no program. Other commands skip
  // the deletion. Being a separate script, it leaves the shared fake in place.
  std::ofstream(bin / "arduino-cli") << "#!/bin/sh\n[ \"$1\" = compile ] && /bin/rm \"$0\"\nexec '"
                                     << fakeTool().string() << "' \"$@\"\n";
  ::chmod((bin / "arduino-cli").c_str(), 0755);
  useTool(bin / "arduino-cli");

  const Answer outcome = run(SketchRunner(), request("COM3"));
  EXPECT_FALSE(outcome.ok);
  // If the upload line were absent, find() would give npos and substr() would throw, which also
  // fails the test.
  EXPECT_EQ(outcome.text.substr(outcome.text.find(kUploading)),
            kUploading + std::string("\nupload error: program not found"));
}

TEST_F(RunSketch, PlantedSketchFolderIsRefusedBeforeAnyToolRuns) {
  // Target of the planted link. It has to stay empty, since a file in it would mean that the run
  // followed the link.
  const std::filesystem::path victim = tempDir() / "victim";
  std::filesystem::create_directories(victim);
  struct Case {
    const char* name;
    std::function<void()> plant;
    std::string text;
  };
  const Case cases[] = {
      {"link in place of the sketch folder",
       [&] { std::filesystem::create_directory_symlink(victim, appFolder()); },
       "创建临时目录失败: " + appFolder().string() + " is a link, not a folder"},
      {"file in place of the sketch folder", [&] { std::ofstream(appFolder()) << "x"; },
       "创建临时目录失败: Not a directory (os error 20)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the entry planted by the case before, or the next one could not be created as
    // intended. For a link, remove_all() deletes the link itself and leaves the victim folder
    // alone.
    std::filesystem::remove_all(appFolder());
    c.plant();
    const Answer outcome = run(SketchRunner(), request("COM3"));
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.text, c.text);
  }
  EXPECT_TRUE(std::filesystem::is_empty(victim)) << "the run wrote through the link";
  EXPECT_TRUE(commandLines().empty()) << "a tool ran";
}
#endif

}  // namespace
}  // namespace voltwise::host
