// Writes a whole text file the way the host's commands need it: every byte as given (no
// byte-order mark, no line-ending conversion), no folders created.
#pragma once

#include <string>
#include <string_view>

#include "common/result.h"

namespace voltwise::host {

// Creates or truncates the file at `path`; a link there is refused, never followed. Failure: the
// system's error.
Result<void> write_text_file(const std::string& path, std::string_view content);

}  // namespace voltwise::host
