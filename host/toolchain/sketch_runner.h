// Answers run_sketch and compile_sketch: refuses a board package that is not in the board table,
// writes the child's code into a fresh private sketch folder (removed afterwards), installs the
// board's package on first use, compiles and then either uploads (run_sketch, when a port is
// given) or hands back the compiled program for the simulated board (compile_sketch). Each step
// adds short, friendly lines to the RunLog between the tool's own output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "common/result.h"
#include "toolchain/board_support.h"
#include "toolchain/sketch_folder.h"

namespace voltwise::host {

struct RunRequest {
  std::string code;
  std::string fqbn;
  std::string core;
  std::optional<std::string> coreIndexUrl;
  std::optional<std::string> port;  // absent or empty: compile only
};

// What compile_sketch answers: the RunLog and the compiled program as the tool wrote it (Intel
// HEX text).
struct CompiledSketch {
  std::string log;
  std::string image;
};

inline constexpr std::uint32_t COMPILE_LIMIT_SECS = 180;
// The Mega's whole flash (256 KiB) as Intel HEX is about 720 KB; a bigger file is no program a
// board of the table can hold.
inline constexpr std::size_t MAX_IMAGE_BYTES = 1024 * 1024;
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
  // Compiles only (the request's port is not used) and reads the program the tool wrote; a
  // failure's message is the whole text the run ends with, as run_sketch's.
  Result<CompiledSketch> compile_sketch(const RunRequest& request) const;

 private:
  // The code written into a fresh sketch folder, the board's package set up and the code compiled
  // (with the program kept in the folder's imageFolder() when `keepImage`); appends to `runLog`.
  Result<SketchFolder> compiled(const RunRequest& request, bool keepImage,
                                std::string& runLog) const;

  Limits limits_;
};

}  // namespace voltwise::host
