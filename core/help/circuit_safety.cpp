/*
 * Finds wiring that can burn out an LED or hurt the board and words each finding as a hint in the
 * requested language. circuitSafetyHints builds one SafetyCheck, which reads the circuit into
 * nodes once and then makes four passes: LEDs, resistors, output pins and 5 V wires. The passes
 * only read the nodes and append to one shared list, so their order is the order of the hints.
 * resistanceOhms turns a written resistor value into the number the resistor pass compares.
 */
#include "help/circuit_safety.h"

#include <algorithm>
#include <optional>
#include <string>

#include "help/board_pins.h"
#include "help/circuit_nodes.h"
#include "tutor/prompt_text.h"

namespace voltwise {
namespace {

// In ohms. A 47Ω resistor can draw a hint and a 100Ω one cannot; values from 100 up to the advised
// 220 pass silently.
constexpr double kSmallestLedResistor = 100;

constexpr HintText kLedWithoutResistor = {
    "The LED ⟨part⟩ has no resistor in series — add a 220Ω resistor, or it can burn out.",
    "LED ⟨part⟩ 没有串联电阻 —— 加一个 220Ω 电阻,不然它会烧坏。"};
constexpr HintText kResistorTooSmall = {
    "The resistor ⟨part⟩ (⟨value⟩) is too small for an LED on 5V — use 220Ω or more so the LED "
    "doesn't burn out.",
    "电阻 ⟨part⟩(⟨value⟩)太小了,LED 接 5V 会烧坏 —— 换成 220Ω 或更大的。"};
// The English text opens with ⟨Pin⟩ and the Chinese with ⟨pin⟩, so callers supply both fields
// whatever the language.
constexpr HintText kPinToSupply = {
    "⟨Pin⟩ is wired straight to ⟨rail⟩ — that can hurt the board. Put a part in between, like an "
    "LED with a resistor.",
    "⟨pin⟩直接连到了 ⟨rail⟩ —— 这样会伤到板子。中间要接个元件,比如 LED 加电阻。"};
constexpr HintText kOutputsJoined = {
    "⟨Pin⟩ and ⟨other⟩ are wired together — two outputs on one wire can fight and hurt the "
    "board. Give each one its own wire.",
    "⟨pin⟩和 ⟨other⟩连在了一起 —— 两个输出接在一根线上会“打架”,可能伤到板子。让它们各用各的线。"};
constexpr HintText kFiveVoltOnPin = {
    "⟨Pin⟩ is on a 5V wire, but ⟨board⟩ pins only take 3.3V — that can break the board. Use 3V3 "
    "instead.",
    "⟨pin⟩接到了 5V 的线上,可是 ⟨board⟩ 的引脚只能接 3.3V —— 会把板子弄坏。改接 3V3。"};

// Turns "pin 9" into "Pin 9". Chinese phrases start with a digit or "A" and come back unchanged.
std::string capitalized(std::string text) {
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 32);
  return text;
}

class SafetyCheck {
 public:
  SafetyCheck(const Json* circuit, const BoardProfile& board, std::string_view lang)
      : nodes_(circuit, board), board_(board), lang_(lang) {}

  // Moves the hints out, so it is meant to be called once per object.
  std::vector<Hint> run() {
    const auto& parts = nodes_.parts();
    for (size_t part = 0; part < parts.size(); ++part)
      if (parts[part].kind == "led") checkLed(part);
    for (size_t part = 0; part < parts.size(); ++part)
      if (parts[part].kind == "resistor") checkResistor(part);
    for (size_t node = 0; node < nodes_.nodes().size(); ++node) checkPins(node);
    for (size_t node = 0; node < nodes_.nodes().size(); ++node) checkFiveVolt(node);
    return std::move(hints_);
  }

 private:
  // The node of a terminal that is wired to something besides the terminal itself.
  std::optional<size_t> wiredNode(size_t part, std::string_view terminal) const {
    auto node = nodes_.nodeOfTerminal(part, terminal);
    if (!node) return std::nullopt;
    const auto& n = nodes_.nodes()[*node];
    // A net may list a single terminal. Its node then holds just that terminal, which means
    // nothing is connected to it.
    if (n.pins.size() + n.terminals.size() < 2) return std::nullopt;
    return node;
  }

  bool hasResistor(size_t node) const {
    const auto& terminals = nodes_.nodes()[node].terminals;
    return std::any_of(terminals.begin(), terminals.end(),
                       [&](const auto& t) { return nodes_.parts()[t.part].kind == "resistor"; });
  }

  void checkLed(size_t part) {
    auto anode = wiredNode(part, "anode");
    auto cathode = wiredNode(part, "cathode");
    // An LED with a loose end carries no current, so it gets no hint. A resistor on either side
    // will do, since the current in series is the same.
    if (!anode || !cathode || hasResistor(*anode) || hasResistor(*cathode)) return;
    add("ledWithoutResistor", kLedWithoutResistor, {{"part", nodes_.parts()[part].id}});
  }

  // What drives a node at 5 V: a 5 V supply, or an output pin of a 5 V board.
  bool feedsFiveVolt(size_t node) const {
    // A 5 V supply counts on any board, but output pins count only where the board itself runs at
    // 5 V. A 3.3 V board's pin driving an LED therefore never triggers the resistor hint.
    if (nodes_.isFiveVolt(node)) return true;
    if (board_.vcc != "5V") return false;
    const auto& pins = nodes_.nodes()[node].pins;
    return std::any_of(pins.begin(), pins.end(),
                       [](const std::string& p) { return isOutputPin(p); });
  }

  void checkResistor(size_t part) {
    const CircuitNodes::Part& resistor = nodes_.parts()[part];
    const std::optional<double> ohms = resistanceOhms(resistor.value);
    // A value that cannot be read gives no hint, rather than a guess.
    if (!ohms || *ohms >= kSmallestLedResistor) return;
    // Either end may face the LED, so both are tried, with near as the LED side and far as the
    // other.
    for (std::string_view end : {"a", "b"}) {
      auto near = nodes_.nodeOfTerminal(part, end);
      auto far = nodes_.nodeOfTerminal(part, CircuitNodes::otherTerminal("resistor", end));
      if (!near || !far) continue;
      for (const auto& terminal : nodes_.nodes()[*near].terminals) {
        if (nodes_.parts()[terminal.part].kind != "led") continue;
        auto ledFar =
            nodes_.nodeOfTerminal(terminal.part, CircuitNodes::otherTerminal("led", terminal.name));
        // The 5 V may come in through the resistor or through the LED. With DOUT, 47Ω, LED and GND
        // in a row on a 5 V board, far holds DOUT; with the LED on the supply side, ledFar does.
        if (feedsFiveVolt(*far) || (ledFar && feedsFiveVolt(*ledFar))) {
          add("resistorTooSmall", kResistorTooSmall,
              {{"part", resistor.id}, {"value", resistor.value}});
          // One hint per resistor, even when several LEDs share it.
          return;
        }
      }
    }
  }

  // Output pins straight on a supply, and two different output pins on one node.
  void checkPins(size_t node) {
    // Board numbers, not names: DOUT and PWM on one board pin count as a single output and do not
    // fight each other.
    std::vector<int> outputs;
    for (const std::string& pin : nodes_.nodes()[node].pins) {
      if (!isOutputPin(pin)) continue;
      auto number = circuitPinNumber(pin, board_);
      if (number && std::find(outputs.begin(), outputs.end(), *number) == outputs.end())
        outputs.push_back(*number);
    }
    if (outputs.empty()) return;
    const std::string pin = pinPhrase(outputs[0], board_, lang_);
    if (nodes_.hasPin(node, "GND") || nodes_.hasPin(node, "VCC")) {
      // A node that holds both rails is reported as GND.
      const std::string rail = nodes_.hasPin(node, "GND") ? "GND" : board_.vcc;
      add("pinToSupply", kPinToSupply, {{"pin", pin}, {"Pin", capitalized(pin)}, {"rail", rail}});
    }
    // With three or more outputs on the node, only the first two are named.
    if (outputs.size() >= 2) {
      add("outputsJoined", kOutputsJoined,
          {{"pin", pin},
           {"Pin", capitalized(pin)},
           {"other", pinPhrase(outputs[1], board_, lang_)}});
    }
  }

  void checkFiveVolt(size_t node) {
    // Past this point the board is not a 5 V one, so the node is 5 V because a net's role says so.
    if (board_.vcc == "5V" || !nodes_.isFiveVolt(node)) return;
    // Inputs matter here as well, so this looks at every signal pin and stops after reporting the
    // first that has a board number.
    for (const std::string& pin : nodes_.nodes()[node].pins) {
      if (!isSignalPin(pin)) continue;
      auto number = circuitPinNumber(pin, board_);
      if (!number) continue;
      const std::string phrase = pinPhrase(*number, board_, lang_);
      add("fiveVoltOnPin", kFiveVoltOnPin,
          {{"pin", phrase}, {"Pin", capitalized(phrase)}, {"board", board_.shortName}});
      return;
    }
  }

  void add(const char* kind, const HintText& text, std::initializer_list<PromptField> fields) {
    // The 0 stands where a sketch hint has its line number.
    hints_.push_back({kind, 0, fillIn(text.in(lang_), fields)});
  }

  CircuitNodes nodes_;
  const BoardProfile& board_;
  std::string_view lang_;
  std::vector<Hint> hints_;
};

// Only text is folded to lower case, so prefix must already be lower case.
bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// Digits with at most one decimal point, as a number; nullopt for anything else.
std::optional<double> decimal(std::string_view digits) {
  if (digits.empty() || digits == ".") return std::nullopt;
  double value = 0;
  // Zero until the point is seen, then the place value of the last digit read. For "4.25" it goes
  // 1, 0.1, 0.01, adding 0.2 and then 0.05 to 4.
  double scale = 0;
  for (char c : digits) {
    if (c == '.') {
      // A nonzero scale means this is a second point.
      if (scale != 0) return std::nullopt;
      scale = 1;
    } else if (c >= '0' && c <= '9') {
      if (scale != 0) {
        scale /= 10;
        value += (c - '0') * scale;
      } else {
        value = value * 10 + (c - '0');
      }
    } else {
      return std::nullopt;
    }
  }
  return value;
}

}  // namespace

// Accepts forms such as "220", "220 Ω", "4.7k" and "4k7". Signs, and spaces inside the number,
// give nullopt.
std::optional<double> resistanceOhms(std::string_view value) {
  auto trim = [](std::string_view& text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  };
  trim(value);
  // The unit goes before the multiplier search, or the M of "OHM" would be read as mega.
  for (std::string_view unit : {"Ω", "ω", "ohms", "ohm", "Ohms", "Ohm", "OHM"}) {
    if (value.ends_with(unit)) {
      value.remove_suffix(unit.size());
      break;
    }
  }
  trim(value);
  // Bounds the digits, which keeps the result a finite double.
  if (value.size() > 32) return std::nullopt;
  // One letter at most: a multiplier after the number (4.7k) or in place of its point (4k7, 4R7).
  const size_t letter = value.find_first_of("kKMRr");
  if (letter == std::string_view::npos) return decimal(value);
  double scale = value[letter] == 'M'                             ? 1e6
                 : (value[letter] == 'R' || value[letter] == 'r') ? 1
                                                                  : 1e3;
  std::optional<double> whole = decimal(value.substr(0, letter));
  const std::string_view rest = value.substr(letter + 1);
  if (!whole) return std::nullopt;
  if (rest.empty()) return *whole * scale;
  // The letter stands in for the point here, so neither side may have one of its own: "4.7k5" is
  // refused.
  if (value.substr(0, letter).find('.') != std::string_view::npos || startsWithNoCase(rest, "."))
    return std::nullopt;
  // For "4k7" the rest is read as ".7", giving (4 + 0.7) × 1000 = 4700.
  std::optional<double> fraction = decimal("." + std::string(rest));
  if (!fraction) return std::nullopt;
  return (*whole + *fraction) * scale;
}

std::vector<Hint> circuitSafetyHints(const Json* circuit, const BoardProfile& board,
                                     std::string_view lang) {
  // A null circuit has no parts or nodes, so the list comes back empty.
  return SafetyCheck(circuit, board, lang).run();
}

}  // namespace voltwise
