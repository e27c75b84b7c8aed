// The commands' tests look at what the page is answered: whether the command succeeded, and its
// value or its failure text.
#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

#include "commands/dispatcher.h"

namespace voltwise::host::testing {

struct PageAnswer {
  bool ok;
  nlohmann::ordered_json value;  // !ok: the failure text (a JSON string)
};

inline PageAnswer dispatch(std::string_view name, const nlohmann::ordered_json& args) {
  const Result<nlohmann::ordered_json> result = dispatchCommand(name, args);
  return {result.ok(), result.ok() ? result.value() : nlohmann::ordered_json(result.error())};
}

}  // namespace voltwise::host::testing
