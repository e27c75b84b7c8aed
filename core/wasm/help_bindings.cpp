// Bindings of the offline help: the sketch's pins against the circuit, the circuit's safety hints,
// a run's text explained, and the parts a simulated board brings to life. Texts in, JSON text out.
#include <emscripten/bind.h>

#include "help/circuit_safety.h"
#include "help/pin_check.h"
#include "help/run_output.h"
#include "help/simulated_parts.h"
#include "wasm/js_values.h"

namespace voltwise {
namespace {

using emscripten::val;

std::string textOf(const val& value) {
  return value.isString() ? value.as<std::string>() : "";
}

// The circuit as JSON text; anything that is not JSON counts as no circuit.
Json circuitOf(const val& json) {
  return json.isString() ? parseJsonText(json.as<std::string>()) : Json(Json::value_t::discarded);
}

std::string checkSketchPinsJson(val code, val circuitJson, val boardId, val lang) {
  const Json circuit = circuitOf(circuitJson);
  return hintsJson(checkSketchPins(textOf(code), circuit.is_discarded() ? nullptr : &circuit,
                                   boardFromValue(boardId), textOf(lang)))
      .dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string circuitSafetyHintsJson(val circuitJson, val boardId, val lang) {
  const Json circuit = circuitOf(circuitJson);
  return hintsJson(circuitSafetyHints(circuit.is_discarded() ? nullptr : &circuit,
                                      boardFromValue(boardId), textOf(lang)))
      .dump(-1, ' ', false, Json::error_handler_t::replace);
}

// JavaScript null when the text shows no mistake the table knows.
val explainRunOutputJson(val output, val code, val lang) {
  auto hint = explainRunOutput(textOf(output), textOf(code), textOf(lang));
  if (!hint) return val::null();
  return val(hintJson(*hint).dump(-1, ' ', false, Json::error_handler_t::replace));
}

std::string simulatedPartsJson(val circuitJson, val boardId) {
  const Json circuit = circuitOf(circuitJson);
  Json parts = Json::array();
  for (const SimulatedPart& part :
       simulatedParts(circuit.is_discarded() ? nullptr : &circuit, boardFromValue(boardId))) {
    parts.push_back(
        {{"id", part.id}, {"kind", part.kind}, {"pin", part.pin}, {"activeHigh", part.activeHigh}});
  }
  return parts.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace
}  // namespace voltwise

EMSCRIPTEN_BINDINGS(voltwise_help) {
  emscripten::function("checkSketchPins", &voltwise::checkSketchPinsJson);
  emscripten::function("circuitSafetyHints", &voltwise::circuitSafetyHintsJson);
  emscripten::function("explainRunOutput", &voltwise::explainRunOutputJson);
  emscripten::function("simulatedParts", &voltwise::simulatedPartsJson);
}
