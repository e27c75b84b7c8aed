// The two supported boards and the seven board pin names that circuits use instead of concrete
// pins. Constant data only; the host reads it only to refuse run requests whose board package is
// not one of these.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "circuit/js_text.h"

namespace voltwise {

// One text per pin role; `pins` holds what sketch code writes, `labels` what the child reads.
struct BoardPinTexts {
  std::string led, dOut, dIn, pwm, adc;
};

struct BoardFeatures {
  std::optional<bool> pwm;  // false: no usable PWM output, the fade lesson is left out
};

struct BoardProfile {
  std::string id;
  std::string name;
  std::string shortName;  // JSON key "short" (a C++ keyword)
  std::string fqbn;
  std::string core;
  std::optional<std::string> coreIndexUrl;
  std::string detectFqbn;
  std::string vcc;
  int adcMax = 0;
  BoardPinTexts pins;
  BoardPinTexts labels;
  std::optional<BoardFeatures> features;

  bool hasPwm() const { return !(features && features->pwm == false); }
};

// The board table in selector order; the first row is the fallback of every lookup.
const std::array<BoardProfile, 2>& boardProfiles();

// The row whose id equals `id` exactly; the first row for anything else (or no id at all).
const BoardProfile& boardById(std::string_view id);
const BoardProfile& boardById(const Json* id);

inline constexpr std::array<std::string_view, 7> kBoardPinNames = {"LED", "DOUT", "DIN", "PWM",
                                                                   "ADC", "VCC",  "GND"};

bool isBoardPinName(std::string_view name);
// "VCC" and "GND" are drawn as rails; the other five are signal pins.
bool isSupplyPin(std::string_view name);

// The printed label of a board pin name on `board`, or nullopt for a text outside the seven.
std::optional<std::string> pinLabel(std::string_view pin, const BoardProfile& board);

// The profile as the page sees it: keys in table order, optional fields only when present.
Json boardProfileJson(const BoardProfile& board);

// The board's name upper-cased (ASCII letters), as circuit pictures title it.
std::string boardTitle(const BoardProfile& board);

}  // namespace voltwise
