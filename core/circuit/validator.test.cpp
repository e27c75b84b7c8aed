#include "circuit/validator.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "circuit/lessons.h"

namespace voltwise {
namespace {

// The case table is shared with the WebAssembly module's test, so both builds answer alike.
Json loadCases() {
  std::ifstream in(std::filesystem::path(VOLTWISE_CORE_TESTDATA) / "validator-cases.json");
  std::stringstream text;
  text << in.rdbuf();
  return Json::parse(text.str());
}

TEST(ValidateCircuit, AnswersEveryCaseOfTheSharedTable) {
  Json cases = loadCases();
  ASSERT_FALSE(cases.empty());
  for (const Json& c : cases) {
    const std::string& name = c["name"].get_ref<const std::string&>();
    Json actual = c.contains("text")
                      ? Json::parse(validateCircuitText(c["text"].get<std::string>()))
                      : validationResultJson(validateCircuit(&c["model"]));
    // Compared as text so that key order counts and a failure shows both results.
    EXPECT_EQ(actual.dump(), c["expected"].dump()) << name;
  }
}

TEST(ValidateCircuit, NoModelIsABadSchemaVersion) {
  ValidationResult result = validateCircuit(nullptr);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.errors, std::vector<std::string>{"bad schemaVersion"});
  EXPECT_TRUE(result.warnings.empty());
}

TEST(ValidateCircuit, AcceptsEveryLessonCircuitWithoutWarnings) {
  for (const char* lessonId : {"blink", "button", "fade", "nightlight"}) {
    ValidationResult result = validateCircuit(&lessonCircuitModel(lessonId));
    EXPECT_TRUE(result.ok) << lessonId;
    EXPECT_TRUE(result.errors.empty()) << lessonId;
    EXPECT_TRUE(result.warnings.empty()) << lessonId;
  }
}

std::string nested(size_t depth, std::string_view inner) {
  return std::string(depth, '[') + std::string(inner) + std::string(depth, ']');
}

TEST(ValidateCircuitText, TreatsTooDeepNestingAsNoModel) {
  const std::string noModel = R"({"ok":false,"errors":["bad schemaVersion"],"warnings":[]})";
  EXPECT_EQ(validateCircuitText(nested(200000, "")), noModel);
  // A model is refused as a whole once anything in it nests too deep, even an ignored field.
  auto model = [](size_t depth) {
    return R"({"schemaVersion":1,"parts":[{"id":"p","kind":)" + nested(depth, "") +
           R"(}],"nets":[],"meta":{"x":1}})";
  };
  EXPECT_EQ(validateCircuitText(model(100000)), noModel);
  // Nested lists inside the limit are written as JavaScript joins them: empty ones to nothing.
  EXPECT_EQ(validateCircuitText(model(kMaxJsonDepth - 3)),
            R"j({"ok":false,"errors":["unknown part kind:  (p)"],"warnings":[]})j");
}

TEST(ValidateCircuit, HandlesLargeModelsInOnePass) {
  // Every LED has its own resistor except the last; the check must find exactly that one.
  constexpr int kLeds = 10000;
  Json model = {{"schemaVersion", 1}, {"parts", Json::array()}, {"nets", Json::array()}};
  for (int i = 0; i < kLeds; ++i) {
    std::string led = "led" + std::to_string(i), resistor = "r" + std::to_string(i);
    model["parts"].push_back({{"id", led}, {"kind", "led"}});
    model["parts"].push_back({{"id", resistor}, {"kind", "resistor"}});
    Json feed = i + 1 == kLeds ? Json{{"pin", "PWM"}} : Json{{"part", resistor}, {"terminal", "b"}};
    model["nets"].push_back({{"endpoints", {feed, {{"part", led}, {"terminal", "anode"}}}}});
  }
  ValidationResult result = validateCircuit(&model);
  EXPECT_TRUE(result.ok);
  EXPECT_EQ(result.warnings, std::vector<std::string>{"LED led" + std::to_string(kLeds - 1) +
                                                      " may need a series resistor"});
}

}  // namespace
}  // namespace voltwise
