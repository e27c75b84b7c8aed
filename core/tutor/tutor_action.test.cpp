// The normaliser: which tool calls become which actions, and which are dropped.
#include "tutor/tutor_action.h"

#include <gtest/gtest.h>

#include <string>

namespace voltwise {
namespace {

struct Case {
  const char* call;    // JSON text as the relay reports the call
  const char* action;  // the action's JSON text, or nullptr when the call is dropped
};

// Runs each call through the text entry point, so parsing, checking and writing are covered
// together. Results are compared as text, which makes key order part of the expectation: `kind`
// first, then the fields in the order the action's builder adds them.
void expectCases(std::initializer_list<Case> cases) {
  for (const Case& c : cases) {
    const auto action = normalizeToolCallText(c.call);
    // An expected drop is compared with nullopt. In the other branch value_or turns an unexpected
    // drop into a readable mismatch instead of reading an empty optional.
    if (c.action == nullptr)
      EXPECT_EQ(action, std::nullopt) << c.call;
    else
      EXPECT_EQ(action.value_or("dropped"), c.action) << c.call;
  }
}

TEST(NormalizeToolCall, ReadsNumbersAsThePageDoesAndTruncatesThem) {
  expectCases({
      {R"({"name":"loadLesson","args":{"lesson":3}})", R"({"kind":"loadLesson","lesson":3})"},
      {R"({"name":"loadLesson","args":{"lesson":"3"}})", R"({"kind":"loadLesson","lesson":3})"},
      {R"({"name":"loadLesson","args":{"lesson":" 2\n"}})", R"({"kind":"loadLesson","lesson":2})"},
      {R"({"name":"loadLesson","args":{"lesson":2.9}})", R"({"kind":"loadLesson","lesson":2})"},
      {R"({"name":"loadLesson","args":{"lesson":-1.5}})", R"({"kind":"loadLesson","lesson":-1})"},
      {R"({"name":"loadLesson","args":{"lesson":"-0.5"}})", R"({"kind":"loadLesson","lesson":0})"},
      {R"({"name":"loadLesson","args":{"lesson":0}})", R"({"kind":"loadLesson","lesson":0})"},
      {R"({"name":"loadLesson","args":{"lesson":99}})", R"({"kind":"loadLesson","lesson":99})"},
      {R"({"name":"loadLesson","args":{"lesson":"1e1"}})", R"({"kind":"loadLesson","lesson":10})"},
      {R"({"name":"loadLesson","args":{"lesson":".5e1"}})", R"({"kind":"loadLesson","lesson":5})"},
      {R"({"name":"loadLesson","args":{"lesson":"0x10"}})", R"({"kind":"loadLesson","lesson":16})"},
      {R"({"name":"loadLesson","args":{"lesson":1e300}})",
       R"({"kind":"loadLesson","lesson":1e+300})"},
      {R"({"name":"loadLesson","args":{"lesson":"three"}})", nullptr},
      {R"({"name":"loadLesson","args":{"lesson":"3 apples"}})", nullptr},
      {R"({"name":"loadLesson","args":{"lesson":""}})", nullptr},
      {R"({"name":"loadLesson","args":{"lesson":"  "}})", nullptr},
      {R"({"name":"loadLesson","args":{"lesson":"Infinity"}})", nullptr},
      {R"({"name":"loadLesson","args":{"lesson":"1e999"}})", nullptr},
      {R"({"name":"loadLesson","args":{"lesson":"0x"}})", nullptr},
      {R"({"name":"loadLesson","args":{"lesson":"-0x1"}})", nullptr},
      {R"({"name":"loadLesson","args":{"lesson":"1_0"}})", nullptr},
      {R"({"name":"loadLesson","args":{"lesson":true}})", nullptr},
      {R"({"name":"loadLesson","args":{"lesson":null}})", nullptr},
      {R"({"name":"loadLesson","args":{"lesson":[3]}})", nullptr},
      {R"({"name":"loadLesson","args":{}})", nullptr},
      {R"({"name":"loadLesson"})", nullptr},
  });
}

// The blank test only decides whether code is kept; its leading and trailing line breaks survive.
// Names and ids are trimmed by JavaScript's idea of white space, which includes U+3000 and U+00A0.
// `name` comes before `age` in the result even when the call sends them the other way round. A
// number is not turned into a text, so `courseId` 7 is dropped.
TEST(NormalizeToolCall, KeepsCodeAsSentAndTrimsNames) {
  expectCases({
      {R"({"name":"setCode","args":{"source":"\n\nvoid setup() {}\n"}})",
       R"({"kind":"setCode","source":"\n\nvoid setup() {}\n"})"},
      {R"({"name":"setCode","args":{"source":"  \n \r\n\t"}})", nullptr},
      {R"({"name":"setCode","args":{"source":""}})", nullptr},
      {R"({"name":"setCode","args":{"source":42}})", nullptr},
      {R"({"name":"setChildInfo","args":{"name":"  Mia ","age":9.7}})",
       R"({"kind":"setChildInfo","name":"Mia","age":9})"},
      {R"({"name":"setChildInfo","args":{"age":"10","name":"\u3000小明\u00a0"}})",
       R"({"kind":"setChildInfo","name":"小明","age":10})"},
      {R"({"name":"setChildInfo","args":{"name":"Mia"}})", nullptr},
      {R"({"name":"setChildInfo","args":{"name":"Mia","age":"nine"}})", nullptr},
      {R"({"name":"setChildInfo","args":{"name":" ","age":9}})", nullptr},
      {R"({"name":"saveCourse","args":{"name":"  Disco Lights \n"}})",
       R"({"kind":"saveCourse","name":"Disco Lights"})"},
      {R"({"name":"saveCourse","args":{"name":"\n"}})", nullptr},
      {R"({"name":"loadCourse","args":{"courseId":" fade "}})",
       R"({"kind":"loadCourse","courseId":"fade"})"},
      {R"({"name":"loadCourse","args":{"courseId":7}})", nullptr},
      {R"({"name":"loadCourse","args":{"id":"fade"}})", nullptr},
  });
}

// The circuit record is rebuilt with `schemaVersion` 1, then `parts`, then `nets`, whatever order
// or version the call used. Both lists must be present and be arrays; an empty array passes, and
// entries such as the bare 5 are copied as they are.
TEST(NormalizeToolCall, PassesCircuitListsOnUntouched) {
  expectCases({
      {R"({"name":"updateCircuit","args":{"parts":[],"nets":[]}})",
       R"({"kind":"updateCircuit","circuit":{"schemaVersion":1,"parts":[],"nets":[]}})"},
      // Entries are the validator's business, and a meta or version the model sends is not used.
      {R"({"name":"updateCircuit","args":{"nets":[{"endpoints":[{"pin":"LED"}],"x":1}],
          "schemaVersion":7,"meta":{"title":"t"},"parts":[5,{"kind":"led","id":"led1"}]}})",
       R"({"kind":"updateCircuit","circuit":{"schemaVersion":1,"parts":[5,{"kind":"led","id":"led1"}],"nets":[{"endpoints":[{"pin":"LED"}],"x":1}]}})"},
      {R"({"name":"updateCircuit","args":{"parts":{"led1":{"kind":"led"}},"nets":[]}})", nullptr},
      {R"({"name":"updateCircuit","args":{"parts":[]}})", nullptr},
      {R"({"name":"updateCircuit","args":{"parts":[],"nets":null}})", nullptr},
  });
}

// The tab is compared exactly, without the trimming that names and ids get, so " code" is dropped.
TEST(NormalizeToolCall, TakesOnlyTheTwoTabs) {
  expectCases({
      {R"({"name":"switchTab","args":{"tab":"circuit"}})",
       R"({"kind":"switchTab","tab":"circuit"})"},
      {R"({"name":"switchTab","args":{"tab":"code"}})", R"({"kind":"switchTab","tab":"code"})"},
      {R"({"name":"switchTab","args":{"tab":"Code"}})", nullptr},
      {R"({"name":"switchTab","args":{"tab":" code"}})", nullptr},
      {R"({"name":"switchTab","args":{}})", nullptr},
  });
}

// These two builders never look at their arguments, so null, a text or a list there cannot cause a
// drop.
TEST(NormalizeToolCall, IgnoresTheArgumentsOfRunAndClearCode) {
  expectCases({
      {R"({"name":"run"})", R"({"kind":"run"})"},
      {R"({"name":"run","args":{"port":"/dev/ttyUSB0","now":true}})", R"({"kind":"run"})"},
      {R"({"name":"run","args":"go"})", R"({"kind":"run"})"},
      {R"({"name":"clearCode","args":null})", R"({"kind":"clearCode"})"},
      {R"({"name":"clearCode","args":[1,2]})", R"({"kind":"clearCode"})"},
  });
}

// Tool names match by exact, case-sensitive comparison, and the call itself must be a record with
// a text `name`.
TEST(NormalizeToolCall, DropsWhatIsNotOneOfTheNineTools) {
  expectCases({
      {R"({"name":"deleteEverything","args":{}})", nullptr},
      {R"({"name":"Run"})", nullptr},
      {R"({"name":""})", nullptr},
      {R"({"name":["run"]})", nullptr},
      {R"({"args":{"lesson":1}})", nullptr},
      {R"(["run"])", nullptr},
      {R"("run")", nullptr},
      {"null", nullptr},
      {"", nullptr},
      {R"({"name":"run")", nullptr},
      // A record where the arguments belong holds none of the fields when it is not a record.
      {R"({"name":"loadLesson","args":[3]})", nullptr},
      {R"({"name":"saveCourse","args":"My course"})", nullptr},
  });
  // The brackets are balanced, and `run` ignores its arguments, so normalizeToolCall alone would
  // accept this call. The drop therefore has to come from the parsing step, which must turn down
  // 100000 levels of nesting without exhausting the stack.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  EXPECT_EQ(normalizeToolCallText(R"({"name":"run","args":)" + deep + "}"), std::nullopt);
}

// The question is asked of a finished action, so `kind` is read and not `name`: the raw call
// {"name":"run"} answers false. Text that does not parse answers false as well.
TEST(NeedsConfirmation, HoldsOnlyRunAndClearCode) {
  const struct {
    const char* action;
    bool confirm;
  } cases[] = {
      {R"({"kind":"run"})", true},
      {R"({"kind":"clearCode"})", true},
      {R"({"kind":"loadLesson","lesson":1})", false},
      {R"({"kind":"setCode","source":"x"})", false},
      {R"({"kind":"setChildInfo","name":"Mia","age":9})", false},
      {R"({"kind":"updateCircuit","circuit":{}})", false},
      {R"({"kind":"saveCourse","name":"a"})", false},
      {R"({"kind":"loadCourse","courseId":"a"})", false},
      {R"({"kind":"switchTab","tab":"code"})", false},
      {R"({"kind":"RUN"})", false},
      {R"({"name":"run"})", false},
      {R"("run")", false},
      {"not json", false},
  };
  for (const auto& c : cases) EXPECT_EQ(needsConfirmationText(c.action), c.confirm) << c.action;
}

}  // namespace
}  // namespace voltwise
