#include "tutor/extract_code_block.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>

namespace voltwise {
namespace {

constexpr std::string_view kFence = "```";

bool isInfoWordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '+' || c == '-';
}

// White space as the page's JavaScript counts it (String.prototype.trimEnd and \s): ASCII blanks
// and line ends, the Unicode space separators, line/paragraph separators and the byte-order mark.
constexpr char32_t kWhiteSpace[] = {0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,   0xA0,
                                    0x1680, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000, 0xFEFF};

bool isWhiteSpace(char32_t c) {
  return (c >= 0x2000 && c <= 0x200A) ||
         std::find(std::begin(kWhiteSpace), std::end(kWhiteSpace), c) != std::end(kWhiteSpace);
}

// Bytes in the UTF-8 sequence that `lead` starts; 0 for a byte that cannot start one.
std::size_t sequenceLength(std::uint8_t lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 0;
}

// The code point that ends just before `end`, and the byte where it starts. A byte that is not
// part of well-formed UTF-8 comes back alone, as U+FFFD (never white space).
struct LastChar {
  char32_t code;
  std::size_t start;
};

LastChar lastChar(std::string_view text, std::size_t end) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  std::size_t start = end - 1;
  while (start > 0 && end - start < 4 && (byte(start) & 0xC0) == 0x80) --start;
  const std::size_t length = sequenceLength(byte(start));
  if (length != end - start) return {U'\uFFFD', end - 1};
  char32_t code = length == 1 ? byte(start) : byte(start) & (0x7F >> length);
  for (std::size_t i = start + 1; i < end; ++i) code = (code << 6) | (byte(i) & 0x3F);
  return {code, start};
}

std::string_view trimEnd(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0) {
    const LastChar last = lastChar(text, end);
    if (!isWhiteSpace(last.code)) break;
    end = last.start;
  }
  return text.substr(0, end);
}

// Length as the page measures text (UTF-16 code units), so that "longest" means the same here and
// in the browser: one unit per code point, two for those beyond the Basic Multilingual Plane.
std::size_t utf16Length(std::string_view text) {
  std::size_t units = 0;
  for (const char c : text) {
    const auto b = static_cast<std::uint8_t>(c);
    if ((b & 0xC0) != 0x80) units += (b & 0xF8) == 0xF0 ? 2 : 1;
  }
  return units;
}

// Where the fence at `at` ends (just after its line feed), or npos when `at` holds no fence.
std::size_t fenceEnd(std::string_view text, std::size_t at) {
  if (text.substr(at, kFence.size()) != kFence) return std::string_view::npos;
  std::size_t i = at + kFence.size();
  while (i < text.size() && isInfoWordChar(text[i])) ++i;
  return i < text.size() && text[i] == '\n' ? i + 1 : std::string_view::npos;
}

}  // namespace

std::optional<std::string> extractCodeBlock(std::string_view reply) {
  std::string_view best;
  std::size_t bestLength = 0;
  std::size_t at = 0;
  while (at < reply.size()) {
    const std::size_t contentStart = fenceEnd(reply, at);
    if (contentStart == std::string_view::npos) {
      ++at;
      continue;
    }
    const std::size_t close = reply.find(kFence, contentStart);
    if (close == std::string_view::npos) break;
    const std::string_view content = trimEnd(reply.substr(contentStart, close - contentStart));
    const std::size_t length = utf16Length(content);
    if (length > bestLength) {
      best = content;
      bestLength = length;
    }
    at = close + kFence.size();
  }
  // After trimming, a content holds a non-blank character exactly when it is not empty.
  if (best.empty()) return std::nullopt;
  return std::string(best);
}

}  // namespace voltwise
