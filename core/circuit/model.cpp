/*
 * Answers questions about part kinds from one constexpr table: terminalTable hands out the table
 * itself, while terminalsOf and isPartKind scan it for an exact match. The spans and views point
 * at static constants, so what callers receive stays valid for the whole run.
 */
#include "circuit/model.h"

namespace voltwise {

namespace {

constexpr std::array<std::string_view, 2> kLed = {"anode", "cathode"};
constexpr std::array<std::string_view, 2> kAB = {"a", "b"};
constexpr std::array<std::string_view, 3> kPotentiometer = {"t1", "wiper", "t2"};
constexpr std::array<std::string_view, 2> kPosNeg = {"pos", "neg"};
constexpr std::array<std::string_view, 3> kNpn = {"base", "collector", "emitter"};

// The size must match the rows: one left over would have an empty kind, which isPartKind("") would
// accept.
constexpr std::array<PartKindTerminals, 8> kTerminalTable = {{
    {"led", kLed},
    {"resistor", kAB},
    {"pushbutton", kAB},
    {"photoresistor", kAB},
    {"potentiometer", kPotentiometer},
    {"capacitor", kPosNeg},
    {"npn", kNpn},
    {"buzzer", kPosNeg},
}};

}  // namespace

std::span<const PartKindTerminals> terminalTable() {
  return kTerminalTable;
}

std::span<const std::string_view> terminalsOf(std::string_view kind) {
  for (const PartKindTerminals& row : kTerminalTable)
    if (row.kind == kind) return row.terminals;
  return {};
}

bool isPartKind(std::string_view kind) {
  for (const PartKindTerminals& row : kTerminalTable)
    if (row.kind == kind) return true;
  return false;
}

}  // namespace voltwise
