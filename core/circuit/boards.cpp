/*
 * Holds the board table and answers questions about it: which row an id means, what a board pin is
 * called on it, and how it looks as JSON. Lookups by id end at boardProfiles() and fall back to
 * its first row, so they can't fail, whereas pinLabel reports an unknown name with nullopt.
 */
#include "circuit/boards.h"

#include <algorithm>

#include "build_settings.h"

namespace voltwise {

// Built on the first call and kept until the program ends, so references to its rows stay valid.
// Row order matters, since front() is the fallback. On the esp32 row dOut and pwm are both pin 18,
// so a pin text can't be turned back into a single role.
const std::array<BoardProfile, 2>& boardProfiles() {
  static const std::array<BoardProfile, 2> table = {{
      {
          .id = "mega",
          .name = "Arduino Mega 2560",
          .shortName = "Mega2560",
          .fqbn = "arduino:avr:mega",
          .core = "arduino:avr",
          .coreIndexUrl = std::nullopt,
          .detectFqbn = "arduino:avr:mega",
          .vcc = "5V",
          .adcMax = 1023,
          .pins = {.led = "LED_BUILTIN", .dOut = "8", .dIn = "2", .pwm = "9", .adc = "A0"},
          .labels =
              {.led = "Pin 13", .dOut = "Pin 8", .dIn = "Pin 2", .pwm = "Pin 9 ~", .adc = "A0"},
          .features = std::nullopt,
      },
      {
          .id = "esp32",
          .name = "ESP32 Dev Module",
          .shortName = "ESP32",
          .fqbn = "esp32:esp32:esp32",
          .core = "esp32:esp32",
          .coreIndexUrl = std::string(build_settings::kEsp32IndexUrl),
          .detectFqbn = "esp32:esp32:esp32",
          .vcc = "3V3",
          .adcMax = 4095,
          .pins = {.led = "2", .dOut = "18", .dIn = "4", .pwm = "18", .adc = "34"},
          .labels = {.led = "GPIO 2",
                     .dOut = "GPIO 18",
                     .dIn = "GPIO 4",
                     .pwm = "GPIO 18",
                     .adc = "GPIO 34"},
          .features = std::nullopt,
      },
  }};
  return table;
}

const BoardProfile& boardById(std::string_view id) {
  for (const BoardProfile& board : boardProfiles())
    if (board.id == id) return board;
  return boardProfiles().front();
}

const BoardProfile& boardById(const Json* id) {
  // A missing id, a JSON null and a number all count as no id; the check also keeps get_ref from
  // throwing on them.
  if (id == nullptr || !id->is_string()) return boardProfiles().front();
  return boardById(std::string_view(id->get_ref<const std::string&>()));
}

bool isBoardPinName(std::string_view name) {
  return std::find(kBoardPinNames.begin(), kBoardPinNames.end(), name) != kBoardPinNames.end();
}

bool isSupplyPin(std::string_view name) {
  return name == "VCC" || name == "GND";
}

// VCC is labelled with the board's voltage, "5V" on the mega and "3V3" on the esp32, while GND
// reads the same on both.
std::optional<std::string> pinLabel(std::string_view pin, const BoardProfile& board) {
  if (pin == "LED") return board.labels.led;
  if (pin == "DOUT") return board.labels.dOut;
  if (pin == "DIN") return board.labels.dIn;
  if (pin == "PWM") return board.labels.pwm;
  if (pin == "ADC") return board.labels.adc;
  if (pin == "VCC") return board.vcc;
  if (pin == "GND") return "GND";
  return std::nullopt;
}

namespace {

Json pinTextsJson(const BoardPinTexts& texts) {
  return Json{{"led", texts.led},
              {"dOut", texts.dOut},
              {"dIn", texts.dIn},
              {"pwm", texts.pwm},
              {"adc", texts.adc}};
}

}  // namespace

Json boardProfileJson(const BoardProfile& board) {
  Json out = Json::object();
  out["id"] = board.id;
  out["name"] = board.name;
  out["short"] = board.shortName;
  out["fqbn"] = board.fqbn;
  out["core"] = board.core;
  // An absent value leaves the key out instead of writing null: the mega's JSON has no
  // coreIndexUrl.
  if (board.coreIndexUrl) out["coreIndexUrl"] = *board.coreIndexUrl;
  out["detectFqbn"] = board.detectFqbn;
  out["vcc"] = board.vcc;
  out["adcMax"] = board.adcMax;
  out["pins"] = pinTextsJson(board.pins);
  out["labels"] = pinTextsJson(board.labels);
  // Features that are present but leave pwm unset give an empty object, which hasPwm() treats like
  // no features at all.
  if (board.features) {
    Json features = Json::object();
    if (board.features->pwm) features["pwm"] = *board.features->pwm;
    out["features"] = features;
  }
  return out;
}

std::string boardTitle(const BoardProfile& board) {
  std::string title = board.name;
  // Only the bytes a to z change, whatever the locale, so digits, spaces and multi-byte characters
  // survive: "Arduino Mega 2560" becomes "ARDUINO MEGA 2560".
  for (char& c : title)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return title;
}

}  // namespace voltwise
