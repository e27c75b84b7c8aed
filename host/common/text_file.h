// Writes a whole text file the way the host's commands need it: every byte as given (no
// byte-order mark, no line-ending conversion), no folders created.
#pragma once

#include <string>
#include <string_view>
#include <system_error>

namespace voltwise::host {

// Creates or truncates the file at `path`; a link there is refused, never followed. Empty error
// code on success.
std::error_code write_text_file(const std::string& path, std::string_view content);

// Creates `name` inside the open folder `folderFd` as a new file of mode 0600; an entry already
// there (a planted link included) is refused, never followed. Empty error code on success.
std::error_code write_new_text_file(int folderFd, const char* name, std::string_view content);

}  // namespace voltwise::host
