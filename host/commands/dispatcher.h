// The three host commands the page may call: their names, argument decoding and result shapes.
// Every answer is a JSON value or, on failure, a plain text; nothing here throws.
#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

namespace voltwise::host {

struct CommandOutcome {
  bool ok;
  nlohmann::ordered_json value;  // !ok: the failure text (a JSON string)
};

// Runs one command to its end on the calling thread (the CommandWorker's, in the app).
CommandOutcome dispatchCommand(std::string_view name, const nlohmann::ordered_json& args);

}  // namespace voltwise::host
