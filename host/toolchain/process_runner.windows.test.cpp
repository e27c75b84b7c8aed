// The process runner on Windows, tried with the fake arduino-cli.exe, which prints, floods, sleeps
// and leaves helpers as its scenario says (the POSIX tests use a shell, which Windows lacks).
#include "toolchain/process_runner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>

#include "toolchain/testing/fake_arduino_cli.h"

namespace voltwise::host {
namespace {

using Json = nlohmann::json;
namespace fs = std::filesystem;

// A test sets the scenario with answerCompile before it calls compile. pidFile gives the same path
// on every call within a test, so the scenario and the later check name the same file.
class WindowsProcessRunner : public testing::FakeArduinoCliTest {
 protected:
  // Makes the fake answer `compile` as `answer` says.
  void answerCompile(const Json& answer) {
    // An answer of {"exit": 3} becomes {"commands": {"compile": {"exit": 3}}}.
    setScenario(Json{{"commands", {{"compile", answer}}}}.dump());
  }
  Result<ProcessOutput> compile(std::uint32_t limitSecs = 60) {
    return run_with_time_limit(fakeTool().string(), {"compile"}, limitSecs);
  }
  std::string pidFile() const { return (tempDir() / "helper.pid").string(); }
};

// After a failed run the test goes on with an empty output, its failure already recorded.
ProcessOutput expectOutput(const Result<ProcessOutput>& result) {
  if (!result.ok()) {
    ADD_FAILURE() << "run failed: " << result.error();
    return {};
  }
  return result.value();
}

TEST_F(WindowsProcessRunner, KeepsBothStreamsApartByteExactWithTheExitCode) {
  // The hex spells "out", 0xFF, CR, LF and "err", NUL, "x". Keeping the CR shows that line ends
  // are not translated on the way.
  answerCompile({{"stdoutHex", "6f7574ff0d0a"}, {"stderrHex", "6572720078"}, {"exit", 3}});
  const ProcessOutput output = expectOutput(compile());
  EXPECT_EQ(output.standardOutput, "out\xFF\r\n");
  EXPECT_EQ(output.standardError, std::string("err\0x", 5));
  EXPECT_EQ(output.exitCode, 3U);
}

TEST_F(WindowsProcessRunner, ArgumentsArriveUnchanged) {
  // Windows passes one command line that the program splits again, so quoting must survive the
  // round trip. Backslashes matter just before a quote: "folder with space\" needs quotes for its
  // spaces, and its last backslash must then be doubled or it would escape the closing quote.
  const std::vector<std::string> args = {"plain",
                                         "two words",
                                         "",
                                         "say \"hi\"",
                                         "ends\\",
                                         "folder with space\\",
                                         "a\\\\\"b",
                                         "\\\\server\\share",
                                         "C:\\Users\\张三\\草图",
                                         "tab\there",
                                         "\"",
                                         "trailing backslashes\\\\",
                                         "%PATH% ^& | < >",
                                         "点亮 LED"};
  expectOutput(run_with_time_limit(fakeTool().string(), args, 60));
  // Must stop the test when nothing was recorded, since front() on an empty list is undefined.
  ASSERT_EQ(commandLines().size(), 1U);
  EXPECT_EQ(commandLines().front(), args);
}

TEST_F(WindowsProcessRunner, StartFailures) {
  const fs::path notAProgram = tempDir() / "notes.exe";
  std::ofstream(notAProgram) << "not a program";
  struct Case {
    std::string program;
    std::string failure;
  };
  // The bare name fails in the program search, before any pipe is made. The other two reach
  // CreateProcessW, where a missing file and a missing folder give different error codes that the
  // runner turns into the same text.
  for (const Case& c : {
           Case{"voltwise-no-such-program", "program not found"},
           Case{(tempDir() / "missing.exe").string(), "program not found"},
           Case{(tempDir() / "missing" / "tool.exe").string(), "program not found"},
       }) {
    const Result<ProcessOutput> result = run_with_time_limit(c.program, {}, 5);
    ASSERT_FALSE(result.ok()) << c.program;
    EXPECT_EQ(result.failure().category, Failure::system);
    EXPECT_EQ(result.error(), c.failure) << c.program;
  }
  const Result<ProcessOutput> result = run_with_time_limit(notAProgram.string(), {}, 5);
  ASSERT_FALSE(result.ok());
  // Error 193 is Windows' code for a file that is not a valid executable. Only the ending is
  // compared, which leaves the system's wording open.
  EXPECT_TRUE(result.error().ends_with(" (os error 193)")) << result.error();
}

TEST_F(WindowsProcessRunner, DrainsBothStreamsTogetherAndCapsEach) {
  // Nearly four times the 1 MiB asked for each pipe, so a stream left unread would block the tool.
  // The cut is 4,000,000 - 262,144 = 3,737,856 bytes.
  const long long bytes = 4'000'000;
  answerCompile({{"floodStdout", bytes}, {"floodStderr", bytes}});
  const ProcessOutput output = expectOutput(compile());
  const std::string cut =
      "[… " + std::to_string(bytes - OUTPUT_CAP_BYTES) + " bytes of output cut …]";
  for (const std::string* stream : {&output.standardOutput, &output.standardError}) {
    EXPECT_NE(stream->find(cut), std::string::npos) << stream->substr(0, 100);
    // The spare 100 bytes leave room for the line that reports the cut, about 40 bytes long here.
    EXPECT_LT(stream->size(), OUTPUT_CAP_BYTES + 100);
  }
}

TEST_F(WindowsProcessRunner, HelperLeftHoldingTheStreamsNeitherDelaysTheRunNorOutlivesIt) {
  for (const char* holds : {"stdout", "stderr", "both"}) {
    SCOPED_TRACE(holds);
    answerCompile({{"stdout", "said\n"},
                   {"exit", 7},
                   {"leaveHelper", {{"holds", holds}, {"seconds", 600}, {"pidFile", pidFile()}}}});
    const auto started = std::chrono::steady_clock::now();
    const ProcessOutput output = expectOutput(compile());
    // Twenty seconds is far above the 200 ms grace, to allow for a slow machine, yet far below the
    // helper's 600 seconds.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
    EXPECT_EQ(output.standardOutput, "said\n");
    EXPECT_EQ(output.exitCode, 7U);
    testing::expectProcessEnded(pidFile());
  }
}

TEST_F(WindowsProcessRunner, TimeLimit) {
  answerCompile({{"sleep", 0.3}, {"stdout", "done\n"}});
  EXPECT_EQ(expectOutput(compile(10)).standardOutput, "done\n");

  // Left alone, the tool would sleep for minutes with its helper: both are ended at the limit.
  answerCompile({{"sleep", 300}, {"leaveHelper", {{"seconds", 600}, {"pidFile", pidFile()}}}});
  const auto started = std::chrono::steady_clock::now();
  // On a time-out the runner returns without collecting the output. Its JobEnder is destroyed
  // before the two futures, so the job's processes die, the pipes close and the reader threads the
  // futures wait for can finish.
  const Result<ProcessOutput> result = compile(1);
  ASSERT_FALSE(result.ok());
  // The extra parentheses keep the comma inside the braces from splitting the macro's argument.
  EXPECT_EQ(result.failure(), (Failure{Failure::timedOut, "timed out"}));
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
  // The helper was started by the tool, not by the runner, so its end shows that the whole job was
  // ended.
  testing::expectProcessEnded(pidFile());
}

}  // namespace
}  // namespace voltwise::host
