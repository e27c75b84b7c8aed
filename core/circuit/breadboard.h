// The breadboard picture: the board as a header strip with its signal pins, and below it a
// breadboard with a supply rail, a ground rail and the parts standing side by side, each net wired
// to the parts' real terminals. Fixed size; the slots narrow as parts are added.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "circuit/boards.h"
#include "circuit/model.h"

namespace voltwise {

// The SVG text (one line), or nothing when the model cannot be drawn: an entry of parts, nets or
// endpoints that is not a record, a part without a text id or a text kind, a net whose endpoints
// are not a list, or a pin name outside the seven. An endpoint naming a missing part lands in the
// middle of the lower row; a part of an unknown kind is a grey box. A model without parts is the
// bare board (emptyBoardPicture).
std::optional<std::string> renderBreadboard(const CircuitModel& model, const BoardProfile& board);

// The wire colour of a net on the breadboard.
std::string_view breadboardNetColor(const Json& net);

}  // namespace voltwise
