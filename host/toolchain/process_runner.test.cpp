/*
 * Runs real programs, mostly /bin/sh scripts, through run_with_time_limit and checks the exit
 * code, the captured bytes, the failures and what is left running afterwards. Each script's output
 * is handed to expectOutput, or its failure to expectFailure, which unpack the result. Tests about
 * helpers have the script write the helper's process id to a file in a temporary folder, and look
 * that process up once the run has returned.
 */
#include "toolchain/process_runner.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <tuple>

#include "toolchain/testing/fake_arduino_cli.h"

namespace voltwise::host {
namespace {

using testing::readFile;
using testing::TempDir;
using testing::waitUntil;

// A failed run is recorded without stopping the test, and the caller goes on with an empty output
// whose exit code is 0.
ProcessOutput expectOutput(const Result<ProcessOutput>& result) {
  if (!result.ok()) {
    ADD_FAILURE() << "run failed: " << result.error();
    return {};
  }
  return result.value();
}

// Returns void because ASSERT_FALSE leaves with a plain return. That ends only this helper, so the
// calling test carries on with its next check.
void expectFailure(const Result<ProcessOutput>& result, Failure::Category category,
                   const std::string& text) {
  ASSERT_FALSE(result.ok()) << "the run gave output";
  EXPECT_EQ(result.failure().category, category);
  EXPECT_EQ(result.error(), text);
}

Result<ProcessOutput> shell(const std::string& script) {
  return run_with_time_limit("/bin/sh", {"-c", script}, 60);
}

TEST(ProcessRunner, ExitCodes) {
  struct Case {
    const char* script;
    std::uint32_t exitCode;
  };
  // 255 is the largest status an exit can carry. In the last case $$ is the shell's own id, so it
  // dies of signal 9 and reads as 128 + 9 = 137.
  for (const Case& c : {Case{"exit 0", 0}, Case{"exit 1", 1}, Case{"exit 255", 255},
                        Case{"kill -9 $$", 128 + SIGKILL}}) {
    EXPECT_EQ(expectOutput(shell(c.script)).exitCode, c.exitCode) << c.script;
  }
}

TEST(ProcessRunner, KeepsBothStreamsApartAndByteExact) {
  // The raw string leaves the escapes to the shell's printf: \377 becomes the single byte 0xFF and
  // \0 a NUL.
  const ProcessOutput output = expectOutput(shell(R"(printf 'out\377\n'; printf 'err\0x' >&2)"));
  EXPECT_EQ(output.standardOutput, "out\xFF\n");
  // The length is given because a plain C string would end at the NUL, after "err".
  EXPECT_EQ(output.standardError, std::string("err\0x", 5));
}

TEST(ProcessRunner, ArgumentsAreNotInterpretedByAShell) {
  const std::string tricky = "a b; echo $HOME 'q' \"*\"";
  // printf repeats its format for each argument, so the second bar appears only if the empty
  // argument arrives too. The bare name also takes the PATH lookup.
  EXPECT_EQ(expectOutput(run_with_time_limit("printf", {"%s|", tricky, ""}, 60)).standardOutput,
            tricky + "||");
}

TEST(ProcessRunner, ToolGetsEmptyInputAndTheHostsEnvironmentAndFolder) {
  ::setenv("VOLTWISE_RUNNER_PROBE", "probe value", 1);
  // cat ends at once on the empty input and adds nothing before the folder's name.
  const ProcessOutput output = expectOutput(shell("cat; pwd; echo \"$VOLTWISE_RUNNER_PROBE\""));
  ::unsetenv("VOLTWISE_RUNNER_PROBE");
  EXPECT_EQ(output.standardOutput, std::filesystem::current_path().string() + "\nprobe value\n");
}

TEST(ProcessRunner, StartFailures) {
  TempDir dir;
  const auto notExecutable = dir.path() / "plain-file";
  // The contents would do as a script; mode 0644 is what makes the start fail, with errno 13
  // instead of ENOENT.
  std::ofstream(notExecutable) << "#!/bin/sh\n";
  ::chmod(notExecutable.c_str(), 0644);

  expectFailure(run_with_time_limit("voltwise-no-such-program", {}, 5), Failure::system,
                "program not found");
  expectFailure(run_with_time_limit((dir.path() / "missing").string(), {}, 5), Failure::system,
                "program not found");
  expectFailure(run_with_time_limit(notExecutable.string(), {}, 5), Failure::system,
                "Permission denied (os error 13)");
}

TEST(ProcessRunner, DrainsBothStreamsTogetherAndCapsEach) {
  // Standard error fills first: a runner that reads one stream to its end would stall here.
  const ProcessOutput output =
      expectOutput(shell("printf START >&2; head -c 50000000 /dev/zero >&2; printf END >&2;"
                         "printf START; head -c 50000000 /dev/zero; printf END"));
  // Each stream gets 5 + 50,000,000 + 3 = 50,000,008 bytes. With halves of 131,072 bytes,
  // 49,737,864 are cut; START and END take 5 and 3 bytes of the halves they sit in.
  const std::size_t half = OUTPUT_CAP_BYTES / 2;
  const std::string kept = "START" + std::string(half - 5, '\0') + "\n[… " +
                           std::to_string(50'000'008 - 2 * half) + " bytes of output cut …]\n" +
                           std::string(half - 3, '\0') + "END";
  // Compared inside EXPECT_TRUE so that a mismatch doesn't print two strings of over 256 KiB,
  // mostly NULs.
  EXPECT_TRUE(output.standardOutput == kept) << "standard output not cut as expected";
  EXPECT_TRUE(output.standardError == kept) << "standard error not cut as expected";
  EXPECT_EQ(output.exitCode, 0U);
}

TEST(ProcessRunner, HelperLeftHoldingTheStreamsNeitherDelaysTheRunNorOutlivesIt) {
  struct Case {
    const char* holds;
    const char* redirect;
  };
  // Without the cut-off the run would wait the helper's ten minutes for the end of its output.
  for (const Case& c : {Case{"standard output", "2>/dev/null"},
                        Case{"standard error", ">/dev/null"}, Case{"both streams", ""}}) {
    SCOPED_TRACE(c.holds);
    TempDir dir;
    const auto pidFile = dir.path() / "helper.pid";
    // The 200,000 bytes stay below the cap of 262,144, so they must come back whole.
    const ProcessOutput output = expectOutput(
        shell(std::string("sleep 600 ") + c.redirect + " & echo $! > '" + pidFile.string() +
              "'; head -c 200000 /dev/zero; echo said >&2; exit 7"));
    EXPECT_EQ(output.standardOutput, std::string(200000, '\0'));
    EXPECT_EQ(output.standardError, "said\n");
    // The shell has already ended when its group is killed, so its own status survives the
    // SIGKILL.
    EXPECT_EQ(output.exitCode, 7U);
    testing::expectProcessEnded(pidFile);
  }
}

TEST(RunWithTimeLimit, ToolEndingWithinTheLimitGivesItsOutput) {
  // The 0.3 s of silence outlasts one WAIT_POLL_MS, so the runner has to go round its loop with
  // nothing to read.
  const ProcessOutput output =
      expectOutput(run_with_time_limit("/bin/sh", {"-c", "sleep 0.3; echo done; exit 3"}, 10));
  EXPECT_EQ(output.standardOutput, "done\n");
  EXPECT_EQ(output.exitCode, 3U);
}

TEST(RunWithTimeLimit, EndsTheToolAndWhatItStartedWhenTheLimitPasses) {
  TempDir dir;
  const auto pidFile = dir.path() / "sleeper.pid";
  const auto survived = dir.path() / "survived";
  const auto started = std::chrono::steady_clock::now();
  // Left alone, the tool would wait for its child and then leave a mark: a runner that waited for
  // the tool instead of ending it would return with the mark in place.
  expectFailure(run_with_time_limit("/bin/sh",
                                    {"-c", "sleep 300 & echo $! > '" + pidFile.string() +
                                               "'; wait; touch '" + survived.string() + "'"},
                                    1),
                Failure::timedOut, "timed out");
  // The runner starts its own clock after this one and gives up only past the limit, so a full
  // second must show here.
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::seconds(1))
      << "ended before the limit";
  EXPECT_FALSE(std::filesystem::exists(survived)) << "the tool ran to its end";

  // The tool's own child was killed with it.
  testing::expectProcessEnded(pidFile);
}

TEST(RunWithTimeLimit, LeavesNoZombieOfItsOwn) {
  for (int i = 0; i < 3; ++i) {
    std::ignore = run_with_time_limit("/bin/sh", {"-c", "exit 0"}, 1);
    // With a limit of 0 the sleeping tool is killed almost at once, which covers reaping after a
    // time-out as well as after a normal end.
    std::ignore = run_with_time_limit("/bin/sh", {"-c", "sleep 5"}, 0);
  }
  // Every child was reaped: there is nothing left to wait for.
  errno = 0;
  // WNOHANG would give 0 for a child still running and an id for a zombie; -1 with ECHILD means
  // there is no child at all.
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

}  // namespace
}  // namespace voltwise::host
