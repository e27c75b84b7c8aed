// How the page's JavaScript reads texts: what counts as white space (String.prototype.trim and
// \s), and what Number(text) makes of a text. The tutor's texts arrive as UTF-8; a byte that is
// not part of well-formed UTF-8 is never white space. Everything here is total.
#pragma once

#include <optional>
#include <string_view>

namespace voltwise {

bool isJsWhiteSpace(char32_t c);

// String.prototype.trimEnd / trim.
std::string_view jsTrimEnd(std::string_view text);
std::string_view jsTrim(std::string_view text);

// Number(text) for a text that holds a number: decimal with optional sign, fraction and exponent,
// 0x/0o/0b integers, or Infinity, with white space around it. Nothing for any other text, and
// also for a blank one (which Number reads as 0): an empty argument is not a number.
std::optional<double> jsTextToNumber(std::string_view text);

}  // namespace voltwise
