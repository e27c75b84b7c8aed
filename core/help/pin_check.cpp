/*
 * Compares what a sketch does with its pins to what the circuit wires to them, and words each
 * mismatch as a hint. A first pass over the pin uses gathers the driven, read and pulled pins of
 * the whole sketch; a second pass judges each use against those sets and the wiring. Two passes
 * are needed because an early use can depend on a later line, such as a pinMode further down.
 * Findings then pass through one filter that drops repeats of a kind on a pin.
 */
#include "help/pin_check.h"

#include <algorithm>
#include <optional>
#include <set>
#include <span>

#include "help/board_pins.h"
#include "help/circuit_nodes.h"
#include "help/sketch_reader.h"
#include "tutor/prompt_text.h"

namespace voltwise {
namespace {

// ⟨pin⟩ and ⟨other⟩ are pin phrases ("pin 9", "9 号引脚"), ⟨part⟩ a part's name, ⟨try⟩ the
// board's pin for the job.
constexpr HintText kLights = {"Your code lights ⟨pin⟩, but nothing is wired to ⟨pin⟩",
                              "你的代码点亮的是 ⟨pin⟩,可是 ⟨pin⟩上什么都没接"};
constexpr HintText kSounds = {"Your code plays a sound on ⟨pin⟩, but nothing is wired to ⟨pin⟩",
                              "你的代码在 ⟨pin⟩上放声音,可是 ⟨pin⟩上什么都没接"};
constexpr HintText kReads = {"Your code reads ⟨pin⟩, but nothing is wired to ⟨pin⟩",
                             "你的代码在读 ⟨pin⟩,可是 ⟨pin⟩上什么都没接"};
// Follows directly on one of the three texts above, with kEnd as the alternative, which is why
// those carry no full stop.
constexpr HintText kPartIsOn = {" — ⟨part⟩ is on ⟨other⟩.", " —— ⟨part⟩接在 ⟨other⟩上。"};
constexpr HintText kEnd = {".", "。"};
constexpr HintText kNeedsPullUp = {
    "The button on ⟨pin⟩ has no pull-up, so it can read random values — use INPUT_PULLUP in its "
    "pinMode.",
    "⟨pin⟩上的按钮没有上拉,会读到乱跳的值 —— 在它的 pinMode 里用 INPUT_PULLUP。"};
constexpr HintText kNeedsPullDown = {
    "The button on ⟨pin⟩ has no pull-down, so it can read random values — add a 10kΩ resistor "
    "from ⟨pin⟩ to GND.",
    "⟨pin⟩上的按钮没有下拉,会读到乱跳的值 —— 从 ⟨pin⟩到 GND 加一个 10kΩ 电阻。"};
constexpr HintText kNotAnalog = {"analogRead needs an analog pin, and ⟨pin⟩ isn't one — try ⟨try⟩.",
                                 "analogRead 要用模拟引脚,⟨pin⟩不是 —— 试试 ⟨try⟩。"};
constexpr HintText kNoPwm = {
    "analogWrite needs a pin with PWM (a ~ next to its number), and ⟨pin⟩ has none — try ⟨try⟩.",
    "analogWrite 要用带 PWM 的引脚(数字旁边有 ~),⟨pin⟩没有 —— 试试 ⟨try⟩。"};
constexpr HintText kInputOnly = {
    "On the ESP32, ⟨pin⟩ can only listen (input) — it can't light or drive anything. Use ⟨try⟩ "
    "instead.",
    "在 ESP32 上,⟨pin⟩只能当输入 —— 它不能点亮或驱动东西。换成 ⟨try⟩吧。"};

// `kind` is matched against the circuit's part kinds. The space at the end of the Chinese "LED "
// is needed, because kPartIsOn sets none after ⟨part⟩.
struct PartName {
  std::string_view kind;
  HintText name;
};

// The parts a pin hint may point to, outputs first.
constexpr PartName kOutputParts[] = {{"led", {"the LED", "LED "}},
                                     {"buzzer", {"the buzzer", "蜂鸣器"}}};
constexpr PartName kButtonParts[] = {{"pushbutton", {"the button", "按钮"}}};
// The order is a preference: notWired tries the kinds from first to last, so a light sensor is
// named before a button.
constexpr PartName kAnalogParts[] = {{"photoresistor", {"the light sensor", "光敏电阻"}},
                                     {"potentiometer", {"the knob", "旋钮"}},
                                     {"pushbutton", {"the button", "按钮"}}};

// pinMode with OUTPUT counts as driving, so a pin can get its hint at the setup line, before the
// first write. A pinMode whose mode is unknown counts neither here nor in readsDigital.
bool drives(const PinUse& use) {
  return use.call == PinCall::DigitalWrite || use.call == PinCall::AnalogWrite ||
         use.call == PinCall::Tone ||
         (use.call == PinCall::PinMode && use.mode == PinModeArg::Output);
}

bool readsDigital(const PinUse& use) {
  return use.call == PinCall::DigitalRead ||
         (use.call == PinCall::PinMode &&
          (use.mode == PinModeArg::Input || use.mode == PinModeArg::InputPullup ||
           use.mode == PinModeArg::InputPulldown));
}

// Good for one check: the constructor collects, and run() judges and moves the hints out. It keeps
// a reference to the board and a view of the language, so both must outlive it.
class PinChecker {
 public:
  PinChecker(std::string_view code, const Json* circuit, const BoardProfile& board,
             std::string_view lang)
      : uses_(readSketchPins(code)), nodes_(circuit, board), board_(board), lang_(lang) {
    // The circuit names pins by job and the code by number, so each wired name is turned into the
    // board's number. Names that share a number merge: on the ESP32 either DOUT or PWM makes pin
    // 18 wired.
    for (std::string_view name : {"LED", "DOUT", "DIN", "PWM", "ADC"}) {
      auto number = circuitPinNumber(name, board_);
      if (number && nodes_.nodeOfPin(name)) wired_.insert(*number);
    }
    for (const PinUse& use : uses_) {
      if (!use.pin) {
        // This pinMode might be the one that pulls the button's pin up, so the flag silences the
        // pull-up check for the whole sketch.
        if (use.call == PinCall::PinMode) unknownPinMode_ = true;
        continue;
      }
      if (use.call == PinCall::PinMode && use.mode == PinModeArg::Unknown) unknownPinMode_ = true;
      if (auto pin = pinOf(use)) {
        if (drives(use)) driven_.insert(*pin);
        if (readsDigital(use) || use.call == PinCall::AnalogRead) read_.insert(*pin);
        if (use.mode == PinModeArg::InputPullup || use.mode == PinModeArg::InputPulldown)
          pulled_.insert(*pin);
      }
    }
  }

  std::vector<Hint> run() {
    for (const PinUse& use : uses_) {
      const std::optional<int> pin = pinOf(use);
      if (!pin) continue;
      if (drives(use)) {
        checkOutput(use, *pin);
      } else if (use.call == PinCall::AnalogRead) {
        // The board's limits come before the wiring: telling the child to wire a pin that can't
        // read analog values would not help.
        if (!canReadAnalog(*pin, board_)) {
          add("notAnalog", use, *pin, fill(kNotAnalog, *pin, "ADC"));
        } else if (!wired(*pin)) {
          add("inputNotWired", use, *pin, notWired(kReads, *pin, kAnalogParts, read_));
        }
      } else if (readsDigital(use)) {
        checkDigitalInput(use, *pin);
      }
    }
    // hints_ is a member, so a plain return would copy it.
    return std::move(hints_);
  }

 private:
  // The board pin of a use; nullopt for a pin the code decides at run time or the board lacks.
  std::optional<int> pinOf(const PinUse& use) const {
    if (!use.pin) return std::nullopt;
    // analogRead counts in its own way: on the Mega, 0 and 54 both mean A0, while 0 in
    // digitalWrite is pin 0. The sets hold the resolved board pins, so both spellings match.
    return use.call == PinCall::AnalogRead ? analogReadPin(*use.pin, board_)
                                           : digitalPin(*use.pin, board_);
  }

  bool wired(int pin) const { return pin == builtinLedPin(board_) || wired_.contains(pin); }

  void checkOutput(const PinUse& use, int pin) {
    if (isInputOnly(pin, board_)) {
      add("inputOnlyPin", use, pin, fill(kInputOnly, pin, "DOUT"));
      return;
    }
    // No return here, as a pin can lack PWM and be unwired too: analogWrite(22, 100) on the Mega
    // can give both hints.
    if (use.call == PinCall::AnalogWrite && !hasPwm(pin, board_))
      add("noPwm", use, pin, fill(kNoPwm, pin, "PWM"));
    if (!wired(pin)) {
      const HintText& verb = use.call == PinCall::Tone ? kSounds : kLights;
      add("outputNotWired", use, pin, notWired(verb, pin, kOutputParts, driven_));
    }
  }

  void checkDigitalInput(const PinUse& use, int pin) {
    // wired() is already true for this pin; returning also skips the button check, so a sketch may
    // read its own LED back to toggle it.
    if (pin == builtinLedPin(board_)) return;
    if (!wired(pin)) {
      add("inputNotWired", use, pin, notWired(kReads, pin, kButtonParts, read_));
      return;
    }
    if (use.call != PinCall::DigitalRead || unknownPinMode_ || pulled_.contains(pin)) return;
    // A button between the pin and a supply, with no resistor from the pin to a supply.
    std::optional<size_t> node;
    // Goes back from the number to a node. Several names can share the number, so the search
    // continues until one of them is wired.
    for (std::string_view name : {"DIN", "DOUT", "PWM", "ADC", "LED"})
      if (circuitPinNumber(name, board_) == pin && !node) node = nodes_.nodeOfPin(name);
    if (!node) return;
    // Empty until a button to a supply or GND turns up; then true for GND and false for the
    // supply.
    std::optional<bool> buttonToGround;
    for (const CircuitNodes::Terminal& terminal : nodes_.nodes()[*node].terminals) {
      const std::string& kind = nodes_.parts()[terminal.part].kind;
      auto far =
          nodes_.nodeOfTerminal(terminal.part, CircuitNodes::otherTerminal(kind, terminal.name));
      if (!far) continue;
      const bool toGround = nodes_.hasPin(*far, "GND");
      const bool toSupply = nodes_.hasPin(*far, "VCC") || nodes_.isFiveVolt(*far);
      // The resistor may come after the button in the list, so the button is only noted here and
      // reported once the loop has seen all terminals.
      if (kind == "resistor" && (toGround || toSupply)) return;
      if (kind == "pushbutton" && (toGround || toSupply)) buttonToGround = toGround;
    }
    if (!buttonToGround) return;
    // The pull goes against the button: one to GND needs a pull-up to hold the pin HIGH while it
    // is open.
    add(*buttonToGround ? "needsPullUp" : "needsPullDown", use, pin,
        fill(*buttonToGround ? kNeedsPullUp : kNeedsPullDown, pin, ""));
  }

  // "Your code … ⟨pin⟩, but nothing is wired to ⟨pin⟩", and where a part of the kinds listed
  // sits on a pin the code does not use that way, " — ⟨part⟩ is on ⟨other⟩."
  std::string notWired(const HintText& start, int pin, std::span<const PartName> kinds,
                       const std::set<int>& used) const {
    std::string text = fillIn(start.in(lang_), {{"pin", pinPhrase(pin, board_, lang_)}});
    for (const PartName& kind : kinds) {
      for (size_t part = 0; part < nodes_.parts().size(); ++part) {
        if (nodes_.parts()[part].kind != kind.kind) continue;
        for (int other : nodes_.signalPinsOf(part)) {
          // A part on a pin the code already uses this way is not the one the child missed. With
          // the LED on 8 and code driving 8 and 7, the hint for 7 names no part.
          if (other == pin || used.contains(other)) continue;
          return text + fillIn(kPartIsOn.in(lang_), {{"part", kind.name.in(lang_)},
                                                     {"other", pinPhrase(other, board_, lang_)}});
        }
      }
    }
    return text + std::string(kEnd.in(lang_));
  }

  // ⟨try⟩ is the board's pin for the job: the pin behind a circuit pin name.
  std::string fill(const HintText& text, int pin, std::string_view tryPin) const {
    std::string tryText;
    if (auto number = circuitPinNumber(tryPin, board_)) tryText = pinPhrase(*number, board_, lang_);
    return fillIn(text.in(lang_), {{"pin", pinPhrase(pin, board_, lang_)}, {"try", tryText}});
  }

  void add(std::string kind, const PinUse& use, int pin, std::string text) {
    // Uses are judged in code order, so the first line wins. The key copies `kind`, which is still
    // needed for the move below.
    if (!reported_.insert({kind, pin}).second) return;
    hints_.push_back({std::move(kind), use.line, std::move(text)});
  }

  std::vector<PinUse> uses_;
  CircuitNodes nodes_;
  const BoardProfile& board_;
  std::string_view lang_;
  std::set<int> wired_, driven_, read_, pulled_;
  bool unknownPinMode_ = false;
  std::set<std::pair<std::string, int>> reported_;
  std::vector<Hint> hints_;
};

}  // namespace

std::vector<Hint> checkSketchPins(std::string_view code, const Json* circuit,
                                  const BoardProfile& board, std::string_view lang) {
  return PinChecker(code, circuit, board, lang).run();
}

}  // namespace voltwise
