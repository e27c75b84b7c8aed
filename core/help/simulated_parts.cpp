#include "help/simulated_parts.h"

#include <optional>
#include <string_view>

#include "help/board_pins.h"
#include "help/circuit_nodes.h"

namespace voltwise {
namespace {

// The node itself, then the far side of each resistor on it.
template <class Found>
auto throughOneResistor(const CircuitNodes& nodes, size_t node, Found found)
    -> decltype(found(node)) {
  if (auto here = found(node)) return here;
  for (const CircuitNodes::Terminal& terminal : nodes.nodes()[node].terminals) {
    if (nodes.parts()[terminal.part].kind != "resistor") continue;
    auto far =
        nodes.nodeOfTerminal(terminal.part, CircuitNodes::otherTerminal("resistor", terminal.name));
    if (!far) continue;
    if (auto there = found(*far)) return there;
  }
  return {};
}

std::optional<int> pinNear(const CircuitNodes& nodes, std::optional<size_t> node,
                           const BoardProfile& board) {
  if (!node) return std::nullopt;
  return throughOneResistor(nodes, *node, [&](size_t at) -> std::optional<int> {
    for (const std::string& pin : nodes.nodes()[at].pins)
      if (isSignalPin(pin)) return circuitPinNumber(pin, board);
    return std::nullopt;
  });
}

// "VCC" or "GND" when the node reaches that supply; nothing when it reaches neither.
std::optional<std::string_view> supplyNear(const CircuitNodes& nodes, std::optional<size_t> node) {
  if (!node) return std::nullopt;
  return throughOneResistor(nodes, *node, [&](size_t at) -> std::optional<std::string_view> {
    for (std::string_view supply : {"VCC", "GND"})
      if (nodes.hasPin(at, supply)) return supply;
    return std::nullopt;
  });
}

// A two-terminal part with a signal pin on one side and a supply on the other: the pin, and
// whether that supply is VCC.
std::optional<std::pair<int, bool>> pinAgainstSupply(const CircuitNodes& nodes, size_t part,
                                                     std::string_view pinSide,
                                                     std::string_view supplySide,
                                                     const BoardProfile& board) {
  const auto pin = pinNear(nodes, nodes.nodeOfTerminal(part, pinSide), board);
  const auto supply = supplyNear(nodes, nodes.nodeOfTerminal(part, supplySide));
  if (!pin || !supply) return std::nullopt;
  return std::pair{*pin, *supply == "VCC"};
}

std::optional<SimulatedPart> simulated(const CircuitNodes& nodes, size_t index,
                                       const BoardProfile& board) {
  const CircuitNodes::Part& part = nodes.parts()[index];
  auto either = [&](std::string_view a, std::string_view b) {
    auto found = pinAgainstSupply(nodes, index, a, b, board);
    return found ? found : pinAgainstSupply(nodes, index, b, a, board);
  };
  if (part.kind == "led") {
    // Lit from the pin through the LED to ground, or from the supply into a low pin.
    if (auto lit = pinAgainstSupply(nodes, index, "anode", "cathode", board); lit && !lit->second)
      return SimulatedPart{part.id, part.kind, lit->first, true};
    if (auto lit = pinAgainstSupply(nodes, index, "cathode", "anode", board); lit && lit->second)
      return SimulatedPart{part.id, part.kind, lit->first, false};
    return std::nullopt;
  }
  if (part.kind == "pushbutton") {
    if (auto wired = either("a", "b"))
      return SimulatedPart{part.id, part.kind, wired->first, wired->second};
    return std::nullopt;
  }
  if (part.kind == "photoresistor") {
    if (auto wired = either("a", "b"); wired && canReadAnalog(wired->first, board))
      return SimulatedPart{part.id, part.kind, wired->first, wired->second};
    return std::nullopt;
  }
  if (part.kind == "potentiometer") {
    const auto pin = pinNear(nodes, nodes.nodeOfTerminal(index, "wiper"), board);
    if (!pin || !canReadAnalog(*pin, board)) return std::nullopt;
    // Turned up towards t2; the other way round when t2 is the ground end or t1 the supply end.
    const auto t1 = supplyNear(nodes, nodes.nodeOfTerminal(index, "t1"));
    const auto t2 = supplyNear(nodes, nodes.nodeOfTerminal(index, "t2"));
    return SimulatedPart{part.id, part.kind, *pin, !(t2 == "GND" || t1 == "VCC")};
  }
  return std::nullopt;
}

}  // namespace

std::vector<SimulatedPart> simulatedParts(const Json* circuit, const BoardProfile& board) {
  std::vector<SimulatedPart> found = {{"", "led", builtinLedPin(board), true}};
  const CircuitNodes nodes(circuit, board);
  for (size_t i = 0; i < nodes.parts().size(); ++i)
    if (auto part = simulated(nodes, i, board)) found.push_back(std::move(*part));
  return found;
}

}  // namespace voltwise
