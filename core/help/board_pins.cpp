#include "help/board_pins.h"

#include <algorithm>
#include <array>
#include <span>

#include "tutor/prompt_text.h"

namespace voltwise {
namespace {

struct PinRange {
  int first, last;
};

struct PinTable {
  std::string_view boardId;
  int builtinLed;
  std::span<const PinRange> pins;
  std::span<const PinRange> pwm;
  std::span<const PinRange> analog;
  std::span<const PinRange> inputOnly;
  std::span<const int> analogNames;  // Ak is analogNames[k]; -1 where the core has no Ak
  bool analogReadTakesChannels;      // analogRead(k) reads Ak for k below analogNames.size()
  int firstAnalogNamed;              // pins from here on are printed as A0, A1, … (-1: none)
};

// Arduino Mega 2560 (variants/mega): D0–D53, A0–A15 = 54–69, PWM on 2–13 and 44–46.
constexpr PinRange kMegaPins[] = {{0, 69}};
constexpr PinRange kMegaPwm[] = {{2, 13}, {44, 46}};
constexpr PinRange kMegaAnalog[] = {{54, 69}};
constexpr int kMegaAnalogNames[] = {54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 69};

// ESP32 Dev Module (variants/esp32): the GPIOs the module brings out, ADC1 and ADC2 channels,
// LEDC PWM on every pin that can drive, and GPIO 34–39 as inputs only.
constexpr PinRange kEsp32Pins[] = {{0, 19}, {21, 23}, {25, 27}, {32, 39}};
constexpr PinRange kEsp32Pwm[] = {{0, 19}, {21, 23}, {25, 27}, {32, 33}};
constexpr PinRange kEsp32Analog[] = {{0, 0}, {2, 2}, {4, 4}, {12, 15}, {25, 27}, {32, 39}};
constexpr PinRange kEsp32InputOnly[] = {{34, 39}};
constexpr int kEsp32AnalogNames[] = {36, -1, -1, 39, 32, 33, 34, 35, -1, -1,
                                     4,  0,  2,  15, 13, 12, 14, 27, 25, 26};

constexpr std::array<PinTable, 2> kTables = {{
    {"mega", 13, kMegaPins, kMegaPwm, kMegaAnalog, {}, kMegaAnalogNames, true, 54},
    {"esp32", 2, kEsp32Pins, kEsp32Pwm, kEsp32Analog, kEsp32InputOnly, kEsp32AnalogNames, false,
     -1},
}};

// The board's row; the first for a board outside the table, as boardById falls back.
const PinTable& tableOf(const BoardProfile& board) {
  for (const PinTable& table : kTables)
    if (table.boardId == board.id) return table;
  return kTables.front();
}

bool inRanges(std::span<const PinRange> ranges, int pin) {
  return std::any_of(ranges.begin(), ranges.end(),
                     [pin](const PinRange& r) { return pin >= r.first && pin <= r.last; });
}

std::optional<int> analogNamed(const PinTable& table, int index) {
  if (index < 0 || static_cast<size_t>(index) >= table.analogNames.size()) return std::nullopt;
  const int pin = table.analogNames[static_cast<size_t>(index)];
  if (pin < 0) return std::nullopt;
  return pin;
}

}  // namespace

std::optional<int> digitalPin(const PinRef& pin, const BoardProfile& board) {
  const PinTable& table = tableOf(board);
  switch (pin.kind) {
    case PinRef::Kind::BuiltinLed:
      return table.builtinLed;
    case PinRef::Kind::Analog:
      return analogNamed(table, pin.value);
    case PinRef::Kind::Number:
      if (inRanges(table.pins, pin.value)) return pin.value;
      return std::nullopt;
  }
  return std::nullopt;
}

std::optional<int> analogReadPin(const PinRef& pin, const BoardProfile& board) {
  const PinTable& table = tableOf(board);
  if (pin.kind == PinRef::Kind::Number && table.analogReadTakesChannels &&
      static_cast<size_t>(pin.value) < table.analogNames.size()) {
    return analogNamed(table, pin.value);
  }
  return digitalPin(pin, board);
}

std::optional<int> circuitPinNumber(std::string_view circuitPin, const BoardProfile& board) {
  const std::string* code = nullptr;
  if (circuitPin == "LED") code = &board.pins.led;
  if (circuitPin == "DOUT") code = &board.pins.dOut;
  if (circuitPin == "DIN") code = &board.pins.dIn;
  if (circuitPin == "PWM") code = &board.pins.pwm;
  if (circuitPin == "ADC") code = &board.pins.adc;
  if (code == nullptr || code->empty()) return std::nullopt;
  // The board table writes each pin as a sketch would: LED_BUILTIN, A0 or a number.
  if (*code == "LED_BUILTIN") return digitalPin({PinRef::Kind::BuiltinLed, 0}, board);
  const bool analog = (*code)[0] == 'A';
  int value = 0;
  for (char c : std::string_view(*code).substr(analog ? 1 : 0)) {
    if (c < '0' || c > '9' || value > 999) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return digitalPin({analog ? PinRef::Kind::Analog : PinRef::Kind::Number, value}, board);
}

int builtinLedPin(const BoardProfile& board) {
  return tableOf(board).builtinLed;
}

bool hasPwm(int pin, const BoardProfile& board) {
  return inRanges(tableOf(board).pwm, pin);
}

bool canReadAnalog(int pin, const BoardProfile& board) {
  return inRanges(tableOf(board).analog, pin);
}

bool isInputOnly(int pin, const BoardProfile& board) {
  return inRanges(tableOf(board).inputOnly, pin);
}

std::string pinPhrase(int pin, const BoardProfile& board, std::string_view lang) {
  const PinTable& table = tableOf(board);
  const bool analogName = table.firstAnalogNamed >= 0 && pin >= table.firstAnalogNamed;
  const std::string name =
      analogName ? "A" + std::to_string(pin - table.firstAnalogNamed) : std::to_string(pin);
  if (isChinese(lang)) return name + (analogName ? " 引脚" : " 号引脚");
  return "pin " + name;
}

}  // namespace voltwise
