/*
 * Runs a table of byte strings through the decoder and compares each result with the exact
 * expected text, replacement count included.
 */
#include "common/utf8.h"

#include <gtest/gtest.h>

namespace voltwise::host {
namespace {

TEST(DecodeUtf8Lossy, KeepsValidTextAndReplacesEachMaximalInvalidSubpart) {
  const std::string r = "\xEF\xBF\xBD";  // U+FFFD
  struct Case {
    const char* name;
    // Built with an explicit length, a std::string can carry a NUL; a plain literal would end
    // there.
    std::string bytes;
    std::string text;
  };
  // In E0 80 AF, E0 needs A0 to BF next, so it is replaced alone; 80 and AF can start nothing,
  // which makes three.
  const Case cases[] = {
      {"empty", "", ""},
      {"ascii and multi-byte", "ok ▶ 编译 🎉", "ok ▶ 编译 🎉"},
      {"lone continuation byte", "a\x80z", "a" + r + "z"},
      {"byte never used in UTF-8", "\xFF\xFE", r + r},
      {"overlong two-byte form", "\xC0\xAF", r + r},
      {"overlong three-byte form", "\xE0\x80\xAF", r + r + r},
      {"surrogate", "\xED\xA0\x80", r + r + r},
      {"above U+10FFFF", "\xF4\x90\x80\x80", r + r + r + r},
      {"truncated three-byte sequence counts once", "\xE2\x96x", r + "x"},
      {"truncated four-byte sequence at the end", "a\xF0\x9F\x8E", "a" + r},
      {"lead byte followed by a new lead", "\xE2\xE2\x96\xB6", r + "▶"},
      {"nul byte passes", std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const Case& c : cases) EXPECT_EQ(decode_utf8_lossy(c.bytes), c.text) << c.name;
}

}  // namespace
}  // namespace voltwise::host
