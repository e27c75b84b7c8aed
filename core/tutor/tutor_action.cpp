#include "tutor/tutor_action.h"

#include <cmath>
#include <cstdint>

#include "tutor/js_string.h"

namespace voltwise {
namespace {

// A number as the model meant it: a JSON number as it is, a text read as Number(text) would read
// it; then truncated toward zero. Anything that is not a finite number fails.
std::optional<Json> truncatedNumber(const Json* value) {
  std::optional<double> number;
  if (value != nullptr && value->is_number()) number = value->get<double>();
  if (value != nullptr && value->is_string())
    number = jsTextToNumber(value->get_ref<const std::string&>());
  if (!number || !std::isfinite(*number)) return std::nullopt;
  const double whole = std::trunc(*number);
  // Whole numbers the page reads exactly are written as integers, so 9.7 comes out as 9, not 9.0.
  constexpr double kMaxSafeInteger = 9007199254740992.0;
  if (std::fabs(whole) <= kMaxSafeInteger) return Json(static_cast<std::int64_t>(whole));
  return Json(whole);
}

const std::string* nonBlankText(const Json* value) {
  if (value == nullptr || !value->is_string()) return nullptr;
  const std::string& text = value->get_ref<const std::string&>();
  return jsTrim(text).empty() ? nullptr : &text;
}

Json action(const char* kind) {
  return {{"kind", kind}};
}

std::optional<TutorAction> withNumber(const char* kind, const char* field, const Json* value) {
  auto number = truncatedNumber(value);
  if (!number) return std::nullopt;
  Json built = action(kind);
  built[field] = std::move(*number);
  return built;
}

std::optional<TutorAction> withText(const char* kind, const char* field, const Json* value,
                                    bool trimmed) {
  const std::string* text = nonBlankText(value);
  if (text == nullptr) return std::nullopt;
  Json built = action(kind);
  built[field] = trimmed ? std::string(jsTrim(*text)) : *text;
  return built;
}

std::optional<TutorAction> childInfoAction(const Json& args) {
  const std::string* name = nonBlankText(member(args, "name"));
  auto age = truncatedNumber(member(args, "age"));
  if (name == nullptr || !age) return std::nullopt;
  Json built = action("setChildInfo");
  built["name"] = std::string(jsTrim(*name));
  built["age"] = std::move(*age);
  return built;
}

// The lists go on untouched; their entries are the validator's business.
std::optional<TutorAction> circuitAction(const Json& args) {
  const Json* parts = member(args, "parts");
  const Json* nets = member(args, "nets");
  if (parts == nullptr || !parts->is_array() || nets == nullptr || !nets->is_array())
    return std::nullopt;
  Json built = action("updateCircuit");
  built["circuit"] = {{"schemaVersion", 1}, {"parts", *parts}, {"nets", *nets}};
  return built;
}

std::optional<TutorAction> tabAction(const Json& args) {
  const Json* tab = member(args, "tab");
  if (tab == nullptr || !(*tab == "circuit" || *tab == "code")) return std::nullopt;
  Json built = action("switchTab");
  built["tab"] = *tab;
  return built;
}

struct ToolRule {
  const char* name;
  std::optional<TutorAction> (*build)(const Json& args);
};

// One row per tool, in the order the tool list sends them.
const ToolRule kRules[] = {
    {"loadLesson",
     [](const Json& args) { return withNumber("loadLesson", "lesson", member(args, "lesson")); }},
    {"setCode",
     [](const Json& args) {
       return withText("setCode", "source", member(args, "source"), /*trimmed=*/false);
     }},
    {"setChildInfo", childInfoAction},
    {"updateCircuit", circuitAction},
    {"saveCourse",
     [](const Json& args) {
       return withText("saveCourse", "name", member(args, "name"), /*trimmed=*/true);
     }},
    {"loadCourse",
     [](const Json& args) {
       return withText("loadCourse", "courseId", member(args, "courseId"), /*trimmed=*/true);
     }},
    {"switchTab", tabAction},
    {"run", [](const Json&) { return std::optional<TutorAction>(action("run")); }},
    {"clearCode", [](const Json&) { return std::optional<TutorAction>(action("clearCode")); }},
};

}  // namespace

std::optional<TutorAction> normalizeToolCall(const Json& call) {
  const Json* name = member(call, "name");
  if (name == nullptr || !name->is_string()) return std::nullopt;
  // Missing or null arguments read as no arguments; any other value that is not a record simply
  // holds none of the fields a tool needs.
  const Json* args = member(call, "args");
  const Json noArgs = Json::object();
  for (const ToolRule& rule : kRules)
    if (*name == rule.name) return rule.build(args != nullptr ? *args : noArgs);
  return std::nullopt;
}

std::optional<std::string> normalizeToolCallText(std::string_view callJson) {
  auto built = normalizeToolCall(parseJsonText(callJson));
  if (!built) return std::nullopt;
  return built->dump(-1, ' ', false, Json::error_handler_t::replace);
}

bool needsConfirmation(const Json& action) {
  const Json* kind = member(action, "kind");
  return kind != nullptr && (*kind == "run" || *kind == "clearCode");
}

bool needsConfirmationText(std::string_view actionJson) {
  return needsConfirmation(parseJsonText(actionJson));
}

}  // namespace voltwise
