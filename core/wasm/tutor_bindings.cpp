// Bindings of the tutor's tools, prompt texts and code-block finder: text in, text (or null) out.
#include <emscripten/bind.h>

#include "tutor/extract_code_block.h"
#include "tutor/follow_up_prompts.h"
#include "tutor/system_prompt.h"
#include "tutor/tutor_action.h"
#include "tutor/tutor_tools.h"

namespace voltwise {
namespace {

using emscripten::val;

// The page passes texts; any other value counts as an empty text (no JSON, no name, no errors).
std::string textOf(const val& value) {
  return value.isString() ? value.as<std::string>() : "";
}

// Anything that is not a text holds no code block.
val extractCodeBlockText(val reply) {
  if (!reply.isString()) return val::null();
  auto block = extractCodeBlock(reply.as<std::string>());
  return block ? val(*block) : val::null();
}

// JavaScript null for a call that is dropped, so the page never parses a "null".
val normalizeToolCallJson(val call) {
  auto action = normalizeToolCallText(textOf(call));
  return action ? val(*action) : val::null();
}

bool needsConfirmationJson(val action) {
  return needsConfirmationText(textOf(action));
}

std::string buildSystemPromptJson(val context) {
  return buildSystemPromptText(textOf(context));
}

std::string circuitCorrectionPromptText(val lang, val errors) {
  return circuitCorrectionPrompt(textOf(lang), textOf(errors));
}

std::string openGreetingPromptText(val lang, val name) {
  return openGreetingPrompt(textOf(lang), textOf(name));
}

}  // namespace
}  // namespace voltwise

EMSCRIPTEN_BINDINGS(voltwise_tutor) {
  emscripten::function("extractCodeBlock", &voltwise::extractCodeBlockText);
  emscripten::function("tutorTools", &voltwise::tutorTools);
  emscripten::function("normalizeToolCall", &voltwise::normalizeToolCallJson);
  emscripten::function("needsConfirmation", &voltwise::needsConfirmationJson);
  emscripten::function("buildSystemPrompt", &voltwise::buildSystemPromptJson);
  emscripten::function("circuitCorrectionPrompt", &voltwise::circuitCorrectionPromptText);
  emscripten::function("openGreetingPrompt", &voltwise::openGreetingPromptText);
}
