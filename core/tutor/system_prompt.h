// The tutor's system prompt: composed afresh for every turn from the live workspace (child, board,
// open lesson or course, editor code, circuit, loadable courses), in the current language. It
// never sees the workspace itself, only the context record the page hands over.
#pragma once

#include <string>
#include <string_view>

#include "circuit/js_text.h"

namespace voltwise {

// `context` is {"lang": "en"|"zh", "profile": {"name", "age"} or null, "board": {"name", "vcc",
// "adcMax"}, "courseName": text or null (null: no course is open), "lessonTitle": text, "code":
// text, "circuit": object or null, "lessons": [{"id", "title"}…], "saved": [{"id", "name"}…]},
// and optionally "help": the texts of the app's own checks (pins, run output, circuit safety),
// which get a marked section of their own, and "serial": the last lines the board sent (the last 20
// are shown, each cut at 200 bytes), which get another; without either, the prompt is as it
// always was.
// Values are inserted as the page's template strings would insert them (a missing one reads
// "undefined"); the circuit is written as JSON.stringify writes it. Any JSON value is accepted.
std::string buildSystemPrompt(const Json& context);

// The same from JSON text; text that is not JSON reads as a context with nothing in it.
std::string buildSystemPromptText(std::string_view contextJson);

}  // namespace voltwise
