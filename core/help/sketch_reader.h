// The sketch reader: which pins a sketch hands to the Arduino pin functions, and how, and the speed
// of its serial line. It reads the code as tokens (comments, strings and characters skipped) and
// knows no board and no circuit.
// A pin is only ever a fact of the text: a literal, A0…A19, LED_BUILTIN, or a name that holds one
// of those for the whole sketch (a #define, or a variable declared once and never changed).
// Anything else (a pin that comes from a loop, a parameter, a sum) is reported as unknown.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace voltwise {

// A pin as the code writes it, before any board gives it a number.
struct PinRef {
  enum class Kind { Number, Analog, BuiltinLed };
  Kind kind = Kind::Number;
  int value = 0;  // the number, or k of Ak; 0 for LED_BUILTIN

  bool operator==(const PinRef&) const = default;
};

enum class PinCall { PinMode, DigitalWrite, DigitalRead, AnalogWrite, AnalogRead, Tone, NoTone };

enum class PinModeArg { None, Unknown, Input, Output, InputPullup, InputPulldown };

struct PinUse {
  PinCall call = PinCall::PinMode;
  std::optional<PinRef> pin;           // nullopt: the code decides at run time
  PinModeArg mode = PinModeArg::None;  // pinMode's second argument; None for the other calls
  int line = 1;                        // where the call's name stands, from 1
};

// Every call of pinMode, digitalWrite, digitalRead, analogWrite, analogRead, tone and noTone, in
// the order they are written. Never fails: any bytes are a sketch.
std::vector<PinUse> readSketchPins(std::string_view code);

inline constexpr long kDefaultSerialSpeed = 9600;
// No board's serial port runs faster.
inline constexpr long kHighestSerialSpeed = 4'000'000;

// The speed (baud) of the sketch's Serial line: the number its first `Serial.begin(…)` is given
// when the text fixes it (a literal, or a name that holds one for the whole sketch) and it lies
// between 1 and kHighestSerialSpeed, else kDefaultSerialSpeed, which is also the answer for a
// sketch that never calls it.
long sketchSerialSpeed(std::string_view code);

// The names written in the sketch outside comments, strings and directives, each once, in the
// order they first appear.
std::vector<std::string> sketchIdentifiers(std::string_view code);

}  // namespace voltwise
