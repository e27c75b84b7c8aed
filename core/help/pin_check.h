// The pins in the code against the circuit: what the sketch reader found the code doing with each
// pin, compared with what the circuit wires to that pin on the chosen board, told in a child's
// words. A pin the code decides at run time is left alone; so is anything the reader cannot know.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "circuit/boards.h"
#include "circuit/model.h"
#include "help/hint.h"

namespace voltwise {

// Hints in the order of the code lines they are about, at most one per pin and kind. `circuit`
// may be nullptr (no circuit: only the board's own LED is wired) or any JSON value.
std::vector<Hint> checkSketchPins(std::string_view code, const Json* circuit,
                                  const BoardProfile& board, std::string_view lang);

}  // namespace voltwise
