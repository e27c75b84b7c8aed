// The save_text_file command: writes the editor's text to a path the save dialog returned.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace voltwise::host {

// The system-error text of the failed write; nothing on success.
std::optional<std::string> save_text_file(const std::string& path, std::string_view content);

}  // namespace voltwise::host
