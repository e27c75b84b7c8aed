// Answers run_sketch: refuses a board package that is not in the board table, writes the child's
// code into a fresh private sketch folder (removed afterwards), installs the board's package on
// first use, compiles and, when a port is given, uploads. Each step adds short, friendly lines to
// the RunLog between the tool's own output.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/result.h"
#include "toolchain/board_support.h"

namespace voltwise::host {

struct RunRequest {
  std::string code;
  std::string fqbn;
  std::string core;
  std::optional<std::string> coreIndexUrl;
  std::optional<std::string> port;  // absent or empty: compile only
};

inline constexpr std::uint32_t COMPILE_LIMIT_SECS = 180;
inline constexpr std::uint32_t UPLOAD_LIMIT_SECS = 60;

class SketchRunner {
 public:
  struct Limits {
    std::uint32_t compileSecs = COMPILE_LIMIT_SECS;
    std::uint32_t uploadSecs = UPLOAD_LIMIT_SECS;
    BoardSupportLimits setup = {};
  };

  SketchRunner() = default;
  explicit SketchRunner(Limits limits) : limits_(limits) {}

  // The RunLog; a failure's message is the whole text the run ends with.
  Result<std::string> run_sketch(const RunRequest& request) const;

 private:
  Limits limits_;
};

}  // namespace voltwise::host
