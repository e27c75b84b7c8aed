// The circuit validator: decides whether a circuit model may be used, strict about structure and
// names (the tutor gets the error texts back and tries again), lenient about electronics (a missing
// series resistor is only a warning). It never looks at the board, never changes the model and
// accepts any JSON value without failing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "circuit/model.h"

namespace voltwise {

struct ValidationResult {
  bool ok = false;
  std::vector<std::string> errors;  // in the order found; empty exactly when ok
  std::vector<std::string> warnings;
};

// `model` may be any JSON value; nullptr means there is no model at all.
ValidationResult validateCircuit(const Json* model);

// {"ok": …, "errors": […] (only when not ok), "warnings": […]}.
Json validationResultJson(const ValidationResult& result);

// The whole round trip the page uses: JSON text in, the result's JSON text out. Text that is not
// JSON (or nests deeper than any circuit could) counts as no model.
std::string validateCircuitText(std::string_view jsonText);

}  // namespace voltwise
