// What the Windows backends add to text_file.h: a new file that nothing may be in the way of.
#pragma once

#include <string>
#include <string_view>

#include "common/text_file.h"

namespace voltwise::host {

// Creates the file at `path` (UTF-16) as a new one; an entry already there (a planted link
// included) is refused, never followed. Failure: the system's error.
Result<void> write_new_text_file(const std::wstring& path, std::string_view content);

}  // namespace voltwise::host
