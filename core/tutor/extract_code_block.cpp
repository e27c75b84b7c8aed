#include "tutor/extract_code_block.h"

#include <cstddef>
#include <cstdint>

#include "tutor/js_string.h"

namespace voltwise {
namespace {

constexpr std::string_view kFence = "```";

bool isInfoWordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '+' || c == '-';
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
    const std::string_view content = jsTrimEnd(reply.substr(contentStart, close - contentStart));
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
