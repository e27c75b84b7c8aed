// The schematic: the board's signal pins as labelled boxes down the left, a ground rail down the
// right, a supply rail along the top, and the parts in columns by their distance from the pins.
// Layout is computed afresh on every call from the model alone; nothing is kept between calls.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "circuit/boards.h"
#include "circuit/model.h"

namespace voltwise {

// The SVG text (one line), or nothing when the model cannot be drawn: an entry of parts, nets or
// endpoints that is not a record, a part without a text id, a part with neither kind nor value, a
// net whose endpoints are not a list, or a pin name outside the seven. An endpoint naming a missing
// part is drawn in the middle of the picture. A model without parts is the bare board
// (emptyBoardPicture).
std::optional<std::string> renderSchematic(const CircuitModel& model, const BoardProfile& board);

// The wire colour of a net in the schematic.
std::string_view schematicNetColor(const Json& net);

}  // namespace voltwise
