// How an operating-system error reads inside a message shown to the user: the system's own
// description, then " (os error N)".
#pragma once

#include <string>
#include <string_view>

#include "common/result.h"

namespace voltwise::host {

std::string systemErrorText(int errnoValue);

// A failure of the operating system: "<what>: <its text>", or its text alone when `what` is empty.
Failure systemFailure(int errnoValue, std::string_view what = {});

}  // namespace voltwise::host
