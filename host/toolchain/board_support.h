// First-time installation of a board's support package, checked before every compile. A package
// that did not install shows up in the compile that follows; only a step that runs out of time
// ends the run here, since the compile after it could only fail in a confusing way.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/result.h"

namespace voltwise::host {

// Time limits of the setup steps. The install is a big download (hundreds of megabytes for the
// ESP32); the page stops waiting after 240 s, but the host lets a slow install finish for the
// next run.
struct BoardSupportLimits {
  std::uint32_t coreListSecs = 60;
  std::uint32_t configSecs = 30;
  std::uint32_t updateIndexSecs = 300;
  std::uint32_t installSecs = 1200;
};

// Appends the first-time setup line and the install's error output to the run's log `runLog` when
// `core` is not yet installed; appends nothing when it is. Fails as timedOut, with the line that
// ends the run, when a configuration, index update or install step ran past its limit (a slow
// "core list" only counts as "not installed").
Result<void> ensure_board_support(const std::string& program, const std::string& core,
                                  const std::optional<std::string>& coreIndexUrl,
                                  std::string& runLog, const BoardSupportLimits& limits = {});

}  // namespace voltwise::host
