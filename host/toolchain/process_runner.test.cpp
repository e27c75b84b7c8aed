#include "toolchain/process_runner.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>

#include "toolchain/testing/fake_arduino_cli.h"

namespace voltwise::host {
namespace {

using testing::readFile;
using testing::TempDir;
using testing::waitUntil;

ProcessOutput expectOutput(const RunResult& result) {
  if (const auto* failure = std::get_if<RunFailure>(&result)) {
    ADD_FAILURE() << "run failed: " << failure->text;
    return {};
  }
  return std::get<ProcessOutput>(result);
}

void expectFailure(const RunResult& result, RunFailure::Kind kind, const std::string& text) {
  const auto* failure = std::get_if<RunFailure>(&result);
  ASSERT_NE(failure, nullptr) << "the run gave output";
  EXPECT_EQ(failure->kind, kind);
  EXPECT_EQ(failure->text, text);
}

RunResult shell(const std::string& script) {
  return run_captured("/bin/sh", {"-c", script});
}

TEST(RunCaptured, ExitCodes) {
  struct Case {
    const char* script;
    std::uint32_t exitCode;
  };
  for (const Case& c : {Case{"exit 0", 0}, Case{"exit 1", 1}, Case{"exit 255", 255},
                        Case{"kill -9 $$", 128 + SIGKILL}}) {
    EXPECT_EQ(expectOutput(shell(c.script)).exitCode, c.exitCode) << c.script;
  }
}

TEST(RunCaptured, KeepsBothStreamsApartAndByteExact) {
  const ProcessOutput output = expectOutput(shell(R"(printf 'out\377\n'; printf 'err\0x' >&2)"));
  EXPECT_EQ(output.standardOutput, "out\xFF\n");
  EXPECT_EQ(output.standardError, std::string("err\0x", 5));
}

TEST(RunCaptured, ArgumentsAreNotInterpretedByAShell) {
  const std::string tricky = "a b; echo $HOME 'q' \"*\"";
  EXPECT_EQ(expectOutput(run_captured("printf", {"%s|", tricky, ""})).standardOutput,
            tricky + "||");
}

TEST(RunCaptured, ToolGetsEmptyInputAndTheHostsEnvironmentAndFolder) {
  ::setenv("VOLTWISE_RUNNER_PROBE", "probe value", 1);
  const ProcessOutput output = expectOutput(shell("cat; pwd; echo \"$VOLTWISE_RUNNER_PROBE\""));
  ::unsetenv("VOLTWISE_RUNNER_PROBE");
  EXPECT_EQ(output.standardOutput, std::filesystem::current_path().string() + "\nprobe value\n");
}

TEST(RunCaptured, StartFailures) {
  TempDir dir;
  const auto notExecutable = dir.path() / "plain-file";
  std::ofstream(notExecutable) << "#!/bin/sh\n";
  ::chmod(notExecutable.c_str(), 0644);

  expectFailure(run_captured("voltwise-no-such-program", {}), RunFailure::Kind::StartFailed,
                "program not found");
  expectFailure(run_captured((dir.path() / "missing").string(), {}), RunFailure::Kind::StartFailed,
                "program not found");
  expectFailure(run_captured(notExecutable.string(), {}), RunFailure::Kind::StartFailed,
                "Permission denied (os error 13)");
  expectFailure(run_with_time_limit("voltwise-no-such-program", {}, 5),
                RunFailure::Kind::StartFailed, "program not found");
}

TEST(RunCaptured, DrainsBothStreamsTogether) {
  // Standard error fills first: a runner that reads one stream to its end would stall here.
  constexpr std::size_t kSize = 50'000'000;
  const ProcessOutput output = expectOutput(run_with_time_limit(
      "/bin/sh", {"-c", "head -c 50000000 /dev/zero >&2; head -c 50000000 /dev/zero"}, 120));
  EXPECT_EQ(output.standardOutput.size(), kSize);
  EXPECT_EQ(output.standardError.size(), kSize);
  EXPECT_EQ(output.exitCode, 0U);
}

TEST(RunWithTimeLimit, ToolEndingWithinTheLimitGivesItsOutput) {
  const ProcessOutput output =
      expectOutput(run_with_time_limit("/bin/sh", {"-c", "sleep 0.3; echo done; exit 3"}, 10));
  EXPECT_EQ(output.standardOutput, "done\n");
  EXPECT_EQ(output.exitCode, 3U);
}

TEST(RunWithTimeLimit, EndsTheToolAndWhatItStartedWhenTheLimitPasses) {
  TempDir dir;
  const auto pidFile = dir.path() / "sleeper.pid";
  const auto started = std::chrono::steady_clock::now();
  expectFailure(run_with_time_limit(
                    "/bin/sh", {"-c", "sleep 300 & echo $! > '" + pidFile.string() + "'; wait"}, 1),
                RunFailure::Kind::TimedOut, "timed out");
  const auto elapsed = std::chrono::steady_clock::now() - started;
  EXPECT_GE(elapsed, std::chrono::seconds(1));
  EXPECT_LT(elapsed, std::chrono::seconds(100)) << "waited for the tool instead of ending it";

  // The tool's own child was killed with it (it may linger briefly as a zombie of init).
  const pid_t sleeper = std::stoi(readFile(pidFile));
  EXPECT_TRUE(waitUntil([&] {
    const std::string stat = readFile("/proc/" + std::to_string(sleeper) + "/stat");
    return stat.empty() || stat.find(") Z") != std::string::npos;
  })) << "process "
      << sleeper << " outlived the time-out";
}

TEST(RunWithTimeLimit, LeavesNoZombieOfItsOwn) {
  for (int i = 0; i < 3; ++i) {
    run_with_time_limit("/bin/sh", {"-c", "exit 0"}, 1);
    run_with_time_limit("/bin/sh", {"-c", "sleep 5"}, 0);
  }
  // Every child was reaped: there is nothing left to wait for.
  errno = 0;
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

}  // namespace
}  // namespace voltwise::host
