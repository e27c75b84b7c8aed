#include "tutor/js_string.h"

#include <gtest/gtest.h>

#include <string>

namespace voltwise {
namespace {

TEST(JsTrim, RemovesWhiteSpaceAsThePageCountsIt) {
  const struct {
    std::string text, trimmed;
  } cases[] = {
      {"", ""},
      {" \t\r\n", ""},
      {"  Mia ", "Mia"},
      {"\xE3\x80\x80小明\xC2\xA0", "小明"},  // ideographic and no-break spaces
      {"\xEF\xBB\xBF"
       "a b\xE2\x80\xA8",
       "a b"},  // byte-order mark, line separator
      {"\xE2\x80\x8B"
       "x",
       "\xE2\x80\x8B"
       "x"},                         // a zero-width space is not white space
      {"\xA0x\xA0", "\xA0x\xA0"},    // stray bytes are not white space
      {" \xE3\x80x ", "\xE3\x80x"},  // nor is a cut-off sequence
      {"\xC2 x", "\xC2 x"},
  };
  for (const auto& c : cases) EXPECT_EQ(jsTrim(c.text), c.trimmed) << c.text;
}

TEST(JsTextToNumber, ReadsWhatNumberReadsExceptBlankText) {
  const struct {
    const char* text;
    std::optional<double> number;
  } cases[] = {
      {"3", 3},     {" -2.5\n", -2.5}, {"+.5", 0.5},  {"5.", 5},     {"1E3", 1000}, {"1e-2", 0.01},
      {"0b101", 5}, {"0o17", 15},      {"0XfF", 255}, {"007", 7},    {"", {}},      {"   ", {}},
      {".", {}},    {"e5", {}},        {"1e", {}},    {"1.2.3", {}}, {"--1", {}},   {"0x1g", {}},
      {"+0x1", {}}, {"inf", {}},       {"nan", {}},   {"1,5", {}},   {"١", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(jsTextToNumber(c.text), c.number) << c.text;
  EXPECT_EQ(jsTextToNumber("-Infinity"), -std::numeric_limits<double>::infinity());
}

}  // namespace
}  // namespace voltwise
