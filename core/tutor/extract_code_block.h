// Finds the code a tutor reply offers for the editor: the longest fenced block in the reply.
// Pure text work; it knows nothing of Markdown beyond the fence itself.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace voltwise {

// The longest fenced code block of `reply` (UTF-8), with trailing white space removed from it;
// nothing when the reply holds no closed block with a character that is not white space.
// A fence is three backticks, an optional info word of ASCII letters, digits, '_', '+' and '-',
// and a line feed; the block runs to the next three backticks wherever they stand.
std::optional<std::string> extractCodeBlock(std::string_view reply);

}  // namespace voltwise
