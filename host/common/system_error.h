// How an operating-system error reads inside a message shown to the user: the system's own
// description, then " (os error N)".
#pragma once

#include <string>
#include <system_error>

namespace voltwise::host {

std::string systemErrorText(std::error_code error);
std::string systemErrorText(int errnoValue);

}  // namespace voltwise::host
