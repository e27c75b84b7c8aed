// Turns the bytes a tool printed into text: well-formed UTF-8 passes through unchanged, every
// ill-formed sequence becomes one U+FFFD (one per maximal subpart, as the Unicode standard
// recommends), so the result is always valid UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace voltwise::host {

std::string decode_utf8_lossy(std::string_view bytes);

}  // namespace voltwise::host
