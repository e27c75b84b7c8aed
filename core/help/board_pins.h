// What the pins of each board can do, numbered as the board's Arduino core numbers them: which
// exist, which have PWM, which can read analog values, which only listen, and where A0… and
// LED_BUILTIN are. Constant data beside the board table; it knows nothing of sketches or circuits.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "circuit/boards.h"
#include "help/sketch_reader.h"

namespace voltwise {

// The pin a digital call (pinMode, digitalWrite, …) reaches on `board`; nullopt for a pin the
// board does not have.
std::optional<int> digitalPin(const PinRef& pin, const BoardProfile& board);

// The pin analogRead reaches: on the Mega, analogRead(0…15) reads A0…A15 as well.
std::optional<int> analogReadPin(const PinRef& pin, const BoardProfile& board);

// The pin behind one of the seven circuit pin names (VCC and GND have none).
std::optional<int> circuitPinNumber(std::string_view circuitPin, const BoardProfile& board);

int builtinLedPin(const BoardProfile& board);
bool hasPwm(int pin, const BoardProfile& board);
bool canReadAnalog(int pin, const BoardProfile& board);
// ESP32 GPIO 34–39: inputs only, they cannot drive anything.
bool isInputOnly(int pin, const BoardProfile& board);

// How a child reads the pin in a sentence: "pin 9", "pin A0"; "9 号引脚", "A0 引脚".
std::string pinPhrase(int pin, const BoardProfile& board, std::string_view lang);

}  // namespace voltwise
