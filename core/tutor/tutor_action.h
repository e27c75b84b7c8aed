// Tool calls coming back from the model, turned into checked TutorActions: a record whose `kind`
// is the tool's name, with the fields the page needs to carry it out. A call that fails its check
// is dropped without a word. Only what is needed to build the action is checked here: circuits go
// to the validator, lesson numbers are clamped by the page, names and ages are not range-checked.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "circuit/js_text.h"

namespace voltwise {

using TutorAction = Json;

// `call` is {"name": …, "args": …} as the relay reported it, args absent or any JSON value.
std::optional<TutorAction> normalizeToolCall(const Json& call);

// The action as JSON text, or nothing for a call that is dropped; text that is not JSON is dropped.
std::optional<std::string> normalizeToolCallText(std::string_view callJson);

// True exactly for the kinds `run` and `clearCode`: they wait for the child's yes.
bool needsConfirmation(const Json& action);
bool needsConfirmationText(std::string_view actionJson);

}  // namespace voltwise
