#include "tutor/js_string.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <string>

namespace voltwise {
namespace {

// ASCII blanks and line ends, the Unicode space separators, line/paragraph separators and the
// byte-order mark.
constexpr char32_t kWhiteSpace[] = {0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,   0xA0,
                                    0x1680, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000, 0xFEFF};

// Bytes in the UTF-8 sequence that `lead` starts; 0 for a byte that cannot start one.
std::size_t sequenceLength(std::uint8_t lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 0;
}

std::uint8_t byteAt(std::string_view text, std::size_t i) {
  return static_cast<std::uint8_t>(text[i]);
}

// The code point of the well-formed sequence text[start, end), or U+FFFD (never white space).
char32_t decode(std::string_view text, std::size_t start, std::size_t end) {
  const std::size_t length = sequenceLength(byteAt(text, start));
  if (length == 0 || length != end - start) return U'\uFFFD';
  char32_t code = length == 1 ? byteAt(text, start) : byteAt(text, start) & (0x7F >> length);
  for (std::size_t i = start + 1; i < end; ++i) {
    if ((byteAt(text, i) & 0xC0) != 0x80) return U'\uFFFD';
    code = (code << 6) | (byteAt(text, i) & 0x3F);
  }
  return code;
}

// Where the character that ends just before `end` starts; a stray byte stands alone.
std::size_t previousStart(std::string_view text, std::size_t end) {
  std::size_t start = end - 1;
  while (start > 0 && end - start < 4 && (byteAt(text, start) & 0xC0) == 0x80) --start;
  return sequenceLength(byteAt(text, start)) == end - start ? start : end - 1;
}

// Where the character that starts at `start` ends; a stray byte stands alone.
std::size_t nextEnd(std::string_view text, std::size_t start) {
  const std::size_t length = sequenceLength(byteAt(text, start));
  if (length == 0 || length > text.size() - start) return start + 1;
  return decode(text, start, start + length) == U'\uFFFD' ? start + 1 : start + length;
}

// Digits of `text` in `base` as a number; nothing when the text is empty or holds another
// character.
std::optional<double> integerDigits(std::string_view text, int base) {
  if (text.empty()) return std::nullopt;
  double value = 0;
  for (const char c : text) {
    int digit = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                       : base;
    if (digit >= base) return std::nullopt;
    value = value * base + digit;
  }
  return value;
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// StrDecimalLiteral: [sign] (digits [. [digits]] | . digits) [(e|E) [sign] digits], or
// [sign] Infinity.
std::optional<double> decimalLiteral(std::string_view text) {
  std::string_view rest = text;
  const bool negative = !rest.empty() && rest.front() == '-';
  if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) rest.remove_prefix(1);
  if (rest == "Infinity") {
    return negative ? -std::numeric_limits<double>::infinity()
                    : std::numeric_limits<double>::infinity();
  }
  std::size_t i = 0;
  std::size_t digits = 0;
  while (i < rest.size() && isDigit(rest[i])) ++i, ++digits;
  if (i < rest.size() && rest[i] == '.') {
    ++i;
    while (i < rest.size() && isDigit(rest[i])) ++i, ++digits;
  }
  if (digits == 0) return std::nullopt;
  if (i < rest.size() && (rest[i] == 'e' || rest[i] == 'E')) {
    ++i;
    if (i < rest.size() && (rest[i] == '+' || rest[i] == '-')) ++i;
    const std::size_t exponentStart = i;
    while (i < rest.size() && isDigit(rest[i])) ++i;
    if (i == exponentStart) return std::nullopt;
  }
  if (i != rest.size()) return std::nullopt;
  // The grammar is checked, so strtod reads exactly this text (it would accept more on its own).
  return std::strtod(std::string(text).c_str(), nullptr);
}

}  // namespace

bool isJsWhiteSpace(char32_t c) {
  return (c >= 0x2000 && c <= 0x200A) ||
         std::find(std::begin(kWhiteSpace), std::end(kWhiteSpace), c) != std::end(kWhiteSpace);
}

std::string_view jsTrimEnd(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0) {
    const std::size_t start = previousStart(text, end);
    if (!isJsWhiteSpace(decode(text, start, end))) break;
    end = start;
  }
  return text.substr(0, end);
}

std::string_view jsTrim(std::string_view text) {
  text = jsTrimEnd(text);
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = nextEnd(text, start);
    if (!isJsWhiteSpace(decode(text, start, end))) break;
    start = end;
  }
  return text.substr(start);
}

std::optional<double> jsTextToNumber(std::string_view text) {
  text = jsTrim(text);
  if (text.size() > 2 && text[0] == '0') {
    switch (text[1]) {
      case 'x':
      case 'X':
        return integerDigits(text.substr(2), 16);
      case 'o':
      case 'O':
        return integerDigits(text.substr(2), 8);
      case 'b':
      case 'B':
        return integerDigits(text.substr(2), 2);
    }
  }
  return decimalLiteral(text);
}

}  // namespace voltwise
