// Safety hints for a circuit on a board: wiring that can burn a part or hurt the board, told in a
// child's words. A list of its own beside the validator's results, which it never changes; it reads
// any JSON value as leniently as the validator does.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "circuit/boards.h"
#include "circuit/model.h"
#include "help/hint.h"

namespace voltwise {

// LEDs without a series resistor, resistors under 100 Ω before an LED on 5 V, output pins wired
// straight to GND or the supply, two output pins joined, 5 V on a pin of a 3.3 V board. In that
// order, each in the order of the circuit's parts or nets; `circuit` may be nullptr.
std::vector<Hint> circuitSafetyHints(const Json* circuit, const BoardProfile& board,
                                     std::string_view lang);

// A resistor's value in ohms as a circuit writes it ("220Ω", "4.7kΩ", "4k7", "1M", "100 ohm");
// nullopt for anything else.
std::optional<double> resistanceOhms(std::string_view value);

}  // namespace voltwise
