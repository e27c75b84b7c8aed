// The host commands the page may call: their names, argument decoding and result shapes.
// Every answer is a JSON value or a failure whose message is plain text; nothing here throws.
#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

#include "common/result.h"

namespace voltwise::host {

// Runs one command to its end on the calling thread (the CommandWorker's, in the app).
Result<nlohmann::ordered_json> dispatchCommand(std::string_view name,
                                               const nlohmann::ordered_json& args);

}  // namespace voltwise::host
