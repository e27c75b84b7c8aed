// The Windows backends' text: the host speaks UTF-8, the system's wide functions UTF-16.
#pragma once

#include <string>
#include <string_view>

namespace voltwise::host {

// UTF-8 to UTF-16; ill-formed bytes become U+FFFD.
std::wstring widen(std::string_view text);
// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD.
std::string narrow(std::wstring_view text);

}  // namespace voltwise::host
