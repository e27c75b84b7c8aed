#include "common/utf8.h"

#include <cstddef>

namespace voltwise::host {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the well-formed sequence that `lead` starts, with the allowed range of its second
// byte (which rules out overlong forms, surrogates and code points above U+10FFFF); 0 if `lead`
// can start none.
struct LeadRule {
  std::size_t length;
  unsigned char secondMin, secondMax;
};

LeadRule ruleFor(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return {2, 0x80, 0xBF};
  if (lead == 0xE0) return {3, 0xA0, 0xBF};
  if (lead == 0xED) return {3, 0x80, 0x9F};
  if (lead >= 0xE1 && lead <= 0xEF) return {3, 0x80, 0xBF};
  if (lead == 0xF0) return {4, 0x90, 0xBF};
  if (lead >= 0xF1 && lead <= 0xF3) return {4, 0x80, 0xBF};
  if (lead == 0xF4) return {4, 0x80, 0x8F};
  return {0, 0, 0};
}

}  // namespace

std::string decode_utf8_lossy(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      text += bytes[i++];
      continue;
    }
    const LeadRule rule = ruleFor(lead);
    // Count how many bytes of the sequence are valid; a shortfall replaces exactly those bytes.
    std::size_t valid = rule.length == 0 ? 0 : 1;
    while (valid > 0 && valid < rule.length && i + valid < bytes.size()) {
      const auto next = static_cast<unsigned char>(bytes[i + valid]);
      const bool fits = valid == 1 ? (next >= rule.secondMin && next <= rule.secondMax)
                                   : (next >= 0x80 && next <= 0xBF);
      if (!fits) break;
      ++valid;
    }
    if (valid > 0 && valid == rule.length) {
      text.append(bytes.substr(i, valid));
      i += valid;
    } else {
      text += kReplacement;
      i += valid == 0 ? 1 : valid;
    }
  }
  return text;
}

}  // namespace voltwise::host
