/*
 * Turns a circuit's parts and nets into electrical nodes and answers which pins and terminals meet
 * where. The constructor does the building: parts get an index, each endpoint it can read gets a
 * set in a union-find, nets join those sets, pin names with the same board number are joined too,
 * and each set that remains becomes a node. The queries afterwards only read the result.
 * signalPinsOf, hasPin and isFiveVolt index without a bounds check, so their arguments must be
 * valid part or node indexes.
 */
#include "help/circuit_nodes.h"

#include <algorithm>
#include <unordered_map>

#include "help/board_pins.h"

namespace voltwise {
namespace {

// Points into the JSON value, so the result lasts only as long as the model does. Null stands both
// for a missing field and for one that is not text.
const std::string* textOf(const Json* value) {
  return value != nullptr && value->is_string() ? &value->get_ref<const std::string&>() : nullptr;
}

std::string lowerAscii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

class UnionFind {
 public:
  size_t add() {
    parent_.push_back(parent_.size());
    return parent_.size() - 1;
  }
  // Each step points x at its grandparent, which shortens the path for later lookups.
  size_t find(size_t x) {
    while (parent_[x] != x) x = parent_[x] = parent_[parent_[x]];
    return x;
  }
  void join(size_t a, size_t b) { parent_[find(a)] = find(b); }

 private:
  std::vector<size_t> parent_;
};

}  // namespace

bool isSignalPin(std::string_view pin) {
  return pin == "LED" || pin == "DOUT" || pin == "DIN" || pin == "PWM" || pin == "ADC";
}

bool isOutputPin(std::string_view pin) {
  return pin == "LED" || pin == "DOUT" || pin == "PWM";
}

// The board is kept by reference and must outlive this object; the model is only read here.
CircuitNodes::CircuitNodes(const Json* model, const BoardProfile& board) : board_(board) {
  const Json* parts = model == nullptr ? nullptr : member(*model, "parts");
  const Json* nets = model == nullptr ? nullptr : member(*model, "nets");
  std::unordered_map<std::string, size_t> partById;
  if (parts != nullptr && parts->is_array()) {
    for (const Json& part : *parts) {
      const std::string* id = textOf(member(part, "id"));
      if (id == nullptr || partById.contains(*id)) continue;
      const std::string* kind = textOf(member(part, "kind"));
      const std::string* value = textOf(member(part, "value"));
      // Taken before the push, so the size is the index the new part is about to get.
      partById.emplace(*id, parts_.size());
      parts_.push_back({*id, kind ? *kind : "", value ? *value : ""});
    }
  }

  // Endpoint keys: "p" + pin name, or "t" + part index + "/" + terminal.
  struct Endpoint {
    std::string key;
    size_t part;       // for a terminal
    std::string name;  // the pin's or the terminal's
    bool fiveVolt = false;
  };
  UnionFind sets;
  std::unordered_map<std::string, size_t> setOfKey;
  std::vector<Endpoint> found;
  // A new key grows sets and found together, so a set's number is also its index in found; the 5 V
  // mark and both loops below rely on that. A repeated key returns its earlier set, which is how
  // two nets that share an endpoint become one node.
  auto setOf = [&](std::string key, size_t part, const std::string& name) {
    auto [it, added] = setOfKey.try_emplace(key, 0);
    if (added) {
      it->second = sets.add();
      found.push_back({std::move(key), part, name});
    }
    return it->second;
  };
  if (nets != nullptr && nets->is_array()) {
    for (const Json& net : *nets) {
      const Json* endpoints = member(net, "endpoints");
      if (endpoints == nullptr || !endpoints->is_array()) continue;
      const std::string* role = textOf(member(net, "role"));
      const bool fiveVolt =
          role != nullptr && (lowerAscii(*role) == "5v" || lowerAscii(*role) == "vin");
      // Each endpoint is joined to the last readable one. Skipped endpoints leave this alone, so
      // in a net of DOUT, an unknown part and an LED's anode, DOUT and the anode still join.
      std::optional<size_t> first;
      for (const Json& endpoint : *endpoints) {
        size_t set = 0;
        // An endpoint with both a known pin and a part counts as the pin; an unknown pin name
        // falls through to the part.
        if (const std::string* pin = textOf(member(endpoint, "pin")); pin && isBoardPinName(*pin)) {
          set = setOf("p" + *pin, 0, *pin);
        } else if (const std::string* part = textOf(member(endpoint, "part"))) {
          const std::string* terminal = textOf(member(endpoint, "terminal"));
          auto index = partById.find(*part);
          if (terminal == nullptr || index == partById.end()) continue;
          // The anode of part 2 becomes "t2/anode". Using the index instead of the id keeps keys
          // distinct even when ids contain slashes.
          set = setOf("t" + std::to_string(index->second) + "/" + *terminal, index->second,
                      *terminal);
        } else {
          continue;
        }
        // Marked on the endpoint, since the set's root can still change; the marks are gathered
        // per node at the end.
        if (fiveVolt) found[set].fiveVolt = true;
        if (first) sets.join(set, *first);
        first = set;
      }
    }
  }
  // Circuit pin names on one board pin are one node.
  std::vector<std::pair<int, size_t>> boardPins;
  for (size_t i = 0; i < found.size(); ++i) {
    if (found[i].key[0] != 'p') continue;
    // VCC and GND have no number, so they join other endpoints through nets alone.
    if (auto number = circuitPinNumber(found[i].name, board)) {
      for (const auto& [other, set] : boardPins)
        if (other == *number) sets.join(i, set);
      boardPins.emplace_back(*number, i);
    }
  }

  // Runs after the last join, because a later one would split a node from its root. Nodes are
  // numbered by their first endpoint in found, and one 5 V endpoint marks the whole node.
  std::unordered_map<size_t, size_t> nodeOfRoot;
  for (size_t i = 0; i < found.size(); ++i) {
    const size_t root = sets.find(i);
    auto [it, added] = nodeOfRoot.try_emplace(root, nodes_.size());
    if (added) nodes_.emplace_back();
    Node& node = nodes_[it->second];
    if (found[i].fiveVolt) node.fiveVolt = true;
    nodeByKey_.emplace_back(found[i].key, it->second);
    if (found[i].key[0] == 'p') {
      node.pins.push_back(found[i].name);
    } else {
      node.terminals.push_back({found[i].part, found[i].name});
    }
  }
  // nodeOf uses a binary search, which needs this order.
  std::sort(nodeByKey_.begin(), nodeByKey_.end());
}

std::optional<size_t> CircuitNodes::nodeOf(const std::string& key) const {
  auto it =
      std::lower_bound(nodeByKey_.begin(), nodeByKey_.end(), key,
                       [](const auto& entry, const std::string& k) { return entry.first < k; });
  if (it == nodeByKey_.end() || it->first != key) return std::nullopt;
  return it->second;
}

// Only names that a net wrote have a key: if the nets mention DOUT but not PWM, PWM gives nullopt
// even where both are the same board pin.
std::optional<size_t> CircuitNodes::nodeOfPin(std::string_view pin) const {
  return nodeOf("p" + std::string(pin));
}

std::optional<size_t> CircuitNodes::nodeOfTerminal(size_t part, std::string_view terminal) const {
  return nodeOf("t" + std::to_string(part) + "/" + std::string(terminal));
}

std::string_view CircuitNodes::otherTerminal(std::string_view kind, std::string_view terminal) {
  if (kind == "led") return terminal == "anode" ? "cathode" : terminal == "cathode" ? "anode" : "";
  if (kind == "resistor" || kind == "pushbutton" || kind == "photoresistor")
    return terminal == "a" ? "b" : terminal == "b" ? "a" : "";
  if (kind == "buzzer" || kind == "capacitor")
    return terminal == "pos" ? "neg" : terminal == "neg" ? "pos" : "";
  return "";
}

// Say an LED's anode meets terminal b of a resistor whose a is on DOUT. The anode's node holds no
// pin, so the resistor's far end is looked up and DOUT's number is collected there. A second
// resistor in the chain is not followed.
std::vector<int> CircuitNodes::signalPinsOf(size_t part) const {
  std::vector<int> pins;
  auto collect = [&](size_t node) {
    for (const std::string& pin : nodes_[node].pins) {
      if (!isSignalPin(pin)) continue;
      auto number = circuitPinNumber(pin, board_);
      if (number && std::find(pins.begin(), pins.end(), *number) == pins.end())
        pins.push_back(*number);
    }
  };
  const std::string& kind = parts_[part].kind;
  const std::vector<std::string_view> terminals =
      kind == "potentiometer"
          ? std::vector<std::string_view>{"wiper"}
          : std::vector<std::string_view>(terminalsOf(kind).begin(), terminalsOf(kind).end());
  for (std::string_view terminal : terminals) {
    auto node = nodeOfTerminal(part, terminal);
    if (!node) continue;
    collect(*node);
    for (const Terminal& beside : nodes_[*node].terminals) {
      // The part itself is skipped because the outer loop already visits its own terminals.
      if (beside.part == part || parts_[beside.part].kind != "resistor") continue;
      if (auto far = nodeOfTerminal(beside.part, otherTerminal("resistor", beside.name)))
        collect(*far);
    }
  }
  return pins;
}

bool CircuitNodes::hasPin(size_t node, std::string_view pin) const {
  const auto& pins = nodes_[node].pins;
  return std::find(pins.begin(), pins.end(), pin) != pins.end();
}

bool CircuitNodes::isFiveVolt(size_t node) const {
  // On a 3.3 V board VCC does not count, so only a net's role can make a node 5 V there.
  return nodes_[node].fiveVolt || (board_.vcc == "5V" && hasPin(node, "VCC"));
}

}  // namespace voltwise
