// A circuit model read as electrical nodes on a board: endpoints that nets join (directly, or
// because two nets share an endpoint) are one node, and so are circuit pin names that are the same
// pin on the board (DOUT and PWM on the ESP32). Lenient like the validator: it reads what it can
// of any JSON value and ignores the rest.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "circuit/boards.h"
#include "circuit/model.h"

namespace voltwise {

class CircuitNodes {
 public:
  struct Part {
    std::string id, kind, value;
  };
  struct Terminal {
    size_t part;  // index into parts()
    std::string name;
  };
  struct Node {
    std::vector<std::string> pins;  // circuit pin names: LED, DOUT, …, VCC, GND
    std::vector<Terminal> terminals;
    bool fiveVolt = false;  // a net of it says it carries 5 V (role "5v" or "vin")
  };

  // `model` may be nullptr (no circuit) or any JSON value.
  CircuitNodes(const Json* model, const BoardProfile& board);

  // Parts with a text id, the first of each id.
  const std::vector<Part>& parts() const { return parts_; }
  const std::vector<Node>& nodes() const { return nodes_; }

  std::optional<size_t> nodeOfPin(std::string_view pin) const;
  std::optional<size_t> nodeOfTerminal(size_t part, std::string_view terminal) const;

  // The other end of a two-terminal part (resistor a↔b, led anode↔cathode, …); empty otherwise.
  static std::string_view otherTerminal(std::string_view kind, std::string_view terminal);

  // The signal pins (LED, DOUT, DIN, PWM, ADC) the part's terminals reach, directly or through one
  // resistor, as board pin numbers in the order found. A potentiometer counts by its wiper.
  std::vector<int> signalPinsOf(size_t part) const;

  bool hasPin(size_t node, std::string_view pin) const;
  // VCC on a 5 V board, or a net that says it carries 5 V.
  bool isFiveVolt(size_t node) const;

 private:
  std::optional<size_t> nodeOf(const std::string& key) const;

  const BoardProfile& board_;
  std::vector<Part> parts_;
  std::vector<Node> nodes_;
  std::vector<std::pair<std::string, size_t>> nodeByKey_;  // sorted by key
};

// Circuit pin names that are signals (not VCC or GND).
bool isSignalPin(std::string_view pin);
// Circuit pin names a sketch drives: LED, DOUT, PWM.
bool isOutputPin(std::string_view pin);

}  // namespace voltwise
