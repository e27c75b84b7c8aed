/*
 * Pins down the exact text that numbers and JSON values turn into, and which texts the parser
 * refuses. The first two tests walk tables of input and expected text, and the last builds nested
 * arrays on both sides of kMaxJsonDepth.
 */
#include "circuit/js_text.h"

#include <gtest/gtest.h>

namespace voltwise {
namespace {

// The 340.0 / 3 rows are computed in double, so their rounding error belongs in the expected text.
// 1e21 and 1e-7 are where exponent form begins; 0.000001 is still written out.
TEST(JsNumber, WritesWhatJavaScriptWrites) {
  struct Case {
    double value;
    const char* text;
  };
  for (const Case& c :
       {Case{56, "56"}, Case{-3, "-3"}, Case{0.0, "0"}, Case{-0.0, "0"},
        Case{80 + 0 * (340.0 / 3) + (340.0 / 3) / 2, "136.66666666666666"},
        Case{80 + 1 * (340.0 / 3) + (340.0 / 3) / 2, "249.99999999999997"},
        Case{340.0 / 6, "56.666666666666664"}, Case{2.5, "2.5"}, Case{0.1, "0.1"},
        Case{1e21, "1e+21"}, Case{123456789012345680000.0, "123456789012345680000"},
        Case{1e-7, "1e-7"}, Case{0.000001, "0.000001"}, Case{1.5e-10, "1.5e-10"},
        Case{5e-324, "5e-324"}, Case{2.2569565034924947e-310, "2.2569565034925e-310"}}) {
    EXPECT_EQ(jsNumber(c.value), c.text) << c.text;
  }
}

// 12345678901234567890 lies beyond 2^53, so it goes through a double and loses its last digits.
TEST(JsText, InsertsValuesAsTemplateStringsDo) {
  struct Case {
    const char* json;
    const char* text;
  };
  for (const Case& c : {Case{"null", "null"}, Case{"5", "5"}, Case{"1.0", "1"},
                        Case{"-2.5", "-2.5"}, Case{"\"r1\"", "r1"}, Case{"true", "true"},
                        Case{"[1,[2,null],\"x\"]", "1,2,,x"}, Case{"{\"a\":1}", "[object Object]"},
                        Case{"[]", ""}, Case{"9007199254740992", "9007199254740992"},
                        Case{"12345678901234567890", "12345678901234567000"},
                        Case{"-9007199254740993", "-9007199254740992"}}) {
    Json value = Json::parse(c.json);
    EXPECT_EQ(jsText(&value), c.text) << c.json;
  }
  EXPECT_EQ(jsText(nullptr), "undefined");
}

TEST(ParseJsonText, RefusesWhatIsNotJsonOrNestsTooDeep) {
  auto nested = [](size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  EXPECT_FALSE(parseJsonText(nested(kMaxJsonDepth)).is_discarded());
  EXPECT_TRUE(parseJsonText(nested(kMaxJsonDepth + 1)).is_discarded());
  // The bracket scan stops at depth 257, so the recursive copying of values never meets this
  // depth.
  EXPECT_TRUE(parseJsonText(nested(1000000)).is_discarded());
  // Brackets inside texts, escaped quotes included, are not nesting.
  std::string inText = "[\"\\\"" + std::string(1000, '{') + "\"]";
  EXPECT_EQ(parseJsonText(inText), Json::array({"\"" + std::string(1000, '{')}));
  // The text holds an escaped backslash, so the next quote closes the string and the outer bracket
  // makes the depth 257.
  EXPECT_TRUE(parseJsonText("[\"\\\\\"," + nested(kMaxJsonDepth) + "]").is_discarded());
  for (const char* text : {"", "not json", "{\"a\":", "[1,]", "\"\\ud800\"", "1e400"})
    EXPECT_TRUE(parseJsonText(text).is_discarded()) << text;
}

}  // namespace
}  // namespace voltwise
