// Compile and upload failures in a child's words, offline: a table of the common mistakes, each
// matched on what the real tools print (avr-gcc and the ESP32's gcc, the linker, avrdude, esptool),
// with what to do and the sketch line it is about. Output it does not know gets no explanation.
#pragma once

#include <optional>
#include <string_view>

#include "help/hint.h"

namespace voltwise {

// The explanation of the first mistake the run's text shows (an error before any warning), or
// nullopt. `code` is the sketch that was run: it finds the line a missing ";" belongs to and the
// names a misspelt one may have meant.
std::optional<Hint> explainRunOutput(std::string_view output, std::string_view code,
                                     std::string_view lang);

}  // namespace voltwise
