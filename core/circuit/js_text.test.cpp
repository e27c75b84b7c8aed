#include "circuit/js_text.h"

#include <gtest/gtest.h>

namespace voltwise {
namespace {

TEST(JsNumber, WritesWhatJavaScriptWrites) {
  struct Case {
    double value;
    const char* text;
  };
  for (const Case& c : {Case{56, "56"}, Case{-3, "-3"}, Case{0.0, "0"}, Case{-0.0, "0"},
                        Case{80 + 0 * (340.0 / 3) + (340.0 / 3) / 2, "136.66666666666666"},
                        Case{80 + 1 * (340.0 / 3) + (340.0 / 3) / 2, "249.99999999999997"},
                        Case{340.0 / 6, "56.666666666666664"}, Case{2.5, "2.5"}, Case{0.1, "0.1"},
                        Case{1e21, "1e+21"}, Case{123456789012345680000.0, "123456789012345680000"},
                        Case{1e-7, "1e-7"}, Case{0.000001, "0.000001"}, Case{1.5e-10, "1.5e-10"}}) {
    EXPECT_EQ(jsNumber(c.value), c.text) << c.text;
  }
}

TEST(JsText, InsertsValuesAsTemplateStringsDo) {
  struct Case {
    const char* json;
    const char* text;
  };
  for (const Case& c : {Case{"null", "null"}, Case{"5", "5"}, Case{"1.0", "1"}, Case{"-2.5", "-2.5"},
                        Case{"\"r1\"", "r1"}, Case{"true", "true"}, Case{"[1,[2,null],\"x\"]", "1,2,,x"},
                        Case{"{\"a\":1}", "[object Object]"}, Case{"[]", ""}}) {
    Json value = Json::parse(c.json);
    EXPECT_EQ(jsText(&value), c.text) << c.json;
  }
  EXPECT_EQ(jsText(nullptr), "undefined");
}

}  // namespace
}  // namespace voltwise
