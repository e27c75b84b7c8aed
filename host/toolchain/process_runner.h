// Runs an outside program and captures what it prints. Arguments go to the program as separate
// items (no shell); the program gets an empty standard input and the host's own environment and
// working directory. Both output streams are read at the same time, so a program that prints
// more than a pipe holds never stalls. The program runs in its own process group, so ending it
// at a time-out also ends what it started, and every child is reaped.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace voltwise::host {

// How often a run under a time limit looks at the clock while the program is quiet.
inline constexpr int WAIT_POLL_MS = 150;

struct ProcessOutput {
  std::uint32_t exitCode = 0;  // a program ended by a signal reads as 128 + the signal number
  std::string standardOutput;  // raw bytes
  std::string standardError;   // raw bytes
};

struct RunFailure {
  enum class Kind { StartFailed, TimedOut };
  Kind kind;
  // StartFailed: the system-error text, or "program not found"; TimedOut: "timed out".
  std::string text;
};

using RunResult = std::variant<ProcessOutput, RunFailure>;

// `program` with a '/' is started as that path; a bare name is looked up on PATH.
RunResult run_captured(const std::string& program, const std::vector<std::string>& args);

// As run_captured, but a program still running more than `limitSecs` after its start is killed
// with its process group and gives TimedOut. A run of exactly the limit is allowed.
RunResult run_with_time_limit(const std::string& program, const std::vector<std::string>& args,
                              std::uint32_t limitSecs);

}  // namespace voltwise::host
