// Runs an outside program and captures what it prints. Arguments go to the program as separate
// items (no shell); the program gets an empty standard input and the host's own environment and
// working directory. Both output streams are read at the same time, so a program that prints
// more than a pipe holds never stalls. Every run has a time limit. The program runs in its own
// process group, which is ended when the run ends, so neither a time-out nor a helper process the
// program leaves behind (holding the pipes open) keeps the run waiting; every child is reaped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/result.h"

namespace voltwise::host {

// How often a run looks at the clock while the program is quiet.
inline constexpr int WAIT_POLL_MS = 150;

// How long output is still read after the program has ended: what its own helpers print at the
// very end arrives in time, and a helper that keeps the pipes open holds the run only this long.
inline constexpr int EXIT_GRACE_MS = 200;

// Each stream keeps at most this many bytes: its first and last halves, with a line saying how
// much was cut between them.
inline constexpr std::size_t OUTPUT_CAP_BYTES = std::size_t{256} << 10;

struct ProcessOutput {
  std::uint32_t exitCode = 0;  // a program ended by a signal reads as 128 + the signal number
  std::string standardOutput;  // raw bytes, capped
  std::string standardError;   // raw bytes, capped
};

// `program` with a '/' is started as that path; a bare name is looked up on PATH. A program still
// running more than `limitSecs` after its start is killed with its process group and fails as
// timedOut ("timed out"); a run of exactly the limit is allowed. A program that cannot be started
// fails as system: "program not found", or the system's error.
Result<ProcessOutput> run_with_time_limit(const std::string& program,
                                          const std::vector<std::string>& args,
                                          std::uint32_t limitSecs);

}  // namespace voltwise::host
