// The circuit's parts that a simulated board brings to life: each LED with the board pin that
// lights it, each push button with the pin a press drives, each light sensor and potentiometer
// with the analog pin it sets. Read from the circuit's nodes as children wire them (a part
// reaches a pin or a supply directly or through one resistor); a part wired any other way is left
// out. It knows nothing of the simulator or the pictures.
#pragma once

#include <string>
#include <vector>

#include "circuit/boards.h"
#include "circuit/model.h"

namespace voltwise {

struct SimulatedPart {
  std::string id;    // empty for the board's own LED
  std::string kind;  // "led", "pushbutton", "photoresistor" or "potentiometer"
  int pin;           // the board pin, numbered as the board's Arduino core numbers it
  // led: lit while the pin is high (false: while it is low); pushbutton: a press drives the pin
  // high (false: low); photoresistor, potentiometer: the pin's voltage rises as more light falls
  // on it or the knob turns up (false: it falls).
  bool activeHigh;
};

// The board's own LED first, then the circuit's parts in the circuit's order. `circuit` may be
// nullptr (no circuit) or any JSON value.
std::vector<SimulatedPart> simulatedParts(const Json* circuit, const BoardProfile& board);

}  // namespace voltwise
