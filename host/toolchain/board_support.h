// First-time installation of a board's support package, checked before every compile. Nothing
// here fails: a package that did not install shows up in the compile that follows.
#pragma once

#include <optional>
#include <string>

namespace voltwise::host {

// Appends the first-time setup line and the install's error output to `runLog` when `core` is
// not yet installed; appends nothing when it is.
void ensure_board_support(const std::string& program, const std::string& core,
                          const std::optional<std::string>& coreIndexUrl, std::string& runLog);

}  // namespace voltwise::host
