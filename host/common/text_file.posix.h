// What the POSIX backends add to text_file.h: a new file inside a folder they hold open.
#pragma once

#include <string_view>

#include "common/text_file.h"

namespace voltwise::host {

// Creates `name` inside the open folder `folderFd` as a new file of mode 0600; an entry already
// there (a planted link included) is refused, never followed. Failure: the system's error.
Result<void> write_new_text_file(int folderFd, const char* name, std::string_view content);

}  // namespace voltwise::host
