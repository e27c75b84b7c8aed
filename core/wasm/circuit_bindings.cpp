// Bindings of the board table (and, beside it, the validator): JSON text in, text out.
#include <emscripten/bind.h>

#include "circuit/boards.h"
#include "circuit/validator.h"
#include "wasm/js_values.h"

namespace voltwise {
namespace {

using emscripten::val;

std::string boardProfilesJson() {
  Json out = Json::array();
  for (const BoardProfile& board : boardProfiles()) out.push_back(boardProfileJson(board));
  return out.dump();
}

std::string boardByIdJson(val id) {
  return boardProfileJson(boardFromValue(id)).dump();
}

val pinLabelText(val pin, val boardId) {
  if (!pin.isString()) return val::null();
  auto label = pinLabel(pin.as<std::string>(), boardFromValue(boardId));
  return label ? val(*label) : val::null();
}

// The page passes JSON text; anything else counts as no model, like text that is not JSON.
std::string validateCircuitJson(val json) {
  return validateCircuitText(json.isString() ? json.as<std::string>() : std::string());
}

}  // namespace
}  // namespace voltwise

EMSCRIPTEN_BINDINGS(voltwise_boards) {
  emscripten::function("boardProfiles", &voltwise::boardProfilesJson);
  emscripten::function("boardById", &voltwise::boardByIdJson);
  emscripten::function("pinLabel", &voltwise::pinLabelText);
  emscripten::function("validateCircuit", &voltwise::validateCircuitJson);
}
