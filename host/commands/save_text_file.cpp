/*
 * Passes the path and text straight to write_text_file and gives back text only when the write
 * failed.
 */
#include "commands/save_text_file.h"

#include "common/system_error.h"
#include "common/text_file.h"

namespace voltwise::host {

std::optional<std::string> save_text_file(const std::string& path, std::string_view content) {
  if (const std::error_code error = write_text_file(path, content)) return systemErrorText(error);
  return std::nullopt;
}

}  // namespace voltwise::host
