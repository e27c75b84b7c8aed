// Writes a whole text file the way the host's commands need it: create or truncate, every byte
// as given (no byte-order mark, no line-ending conversion), no folders created.
#pragma once

#include <string>
#include <string_view>
#include <system_error>

namespace voltwise::host {

// Empty error code on success.
std::error_code write_text_file(const std::string& path, std::string_view content);

}  // namespace voltwise::host
