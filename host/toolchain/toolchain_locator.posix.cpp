/*
 * Picks the arduino-cli to start: the environment's choice unchecked, else the first candidate
 * path that exists, else the bare name.
 */
#include "toolchain/toolchain_locator.h"

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "common/utf8.h"

namespace voltwise::host {

namespace {

namespace fs = std::filesystem;

constexpr const char* kToolName = "arduino-cli";
constexpr const char* kOverrideVariable = "VOLTWISE_ARDUINO_CLI";

std::vector<fs::path> candidates() {
  std::vector<fs::path> paths;
  std::error_code error;
  // The link /proc/self/exe leads to the running program on Linux; where it cannot be read, this
  // candidate is left out and the fixed paths remain.
  const fs::path executable = fs::read_symlink("/proc/self/exe", error);
  if (!error) paths.push_back(executable.parent_path() / kToolName);
  paths.emplace_back("/opt/homebrew/bin/arduino-cli");
  paths.emplace_back("/usr/local/bin/arduino-cli");
  return paths;
}

}  // namespace

std::string locate_arduino_cli() {
  // A variable set to nothing counts as not set.
  if (const char* chosen = std::getenv(kOverrideVariable); chosen && *chosen) return chosen;
  for (const fs::path& candidate : candidates()) {
    std::error_code error;
    // Any kind of entry counts; an entry that cannot be started is reported by the run itself.
    if (fs::exists(candidate, error)) return decode_utf8_lossy(candidate.native());
  }
  return kToolName;
}

}  // namespace voltwise::host
