// The circuit model: parts and the nets between board pins and part terminals, held as JSON so
// that key order and fields we do not know survive every round trip. This file owns the
// vocabulary of part kinds and their terminals; it knows nothing of layout or boards.
#pragma once

#include <array>
#include <span>
#include <string_view>

#include "circuit/js_text.h"

namespace voltwise {

// A CircuitModel is a JSON record: schemaVersion, parts, nets and optional meta, plus whatever
// else it carries. Nothing about it is trusted until validateCircuit says so.
using CircuitModel = Json;

struct PartKindTerminals {
  std::string_view kind;
  std::span<const std::string_view> terminals;
};

// The eight part kinds, each with its terminals, in the order the tutor's tool lists them.
std::span<const PartKindTerminals> terminalTable();

// The terminals of `kind` in table order; empty for a kind outside the table.
std::span<const std::string_view> terminalsOf(std::string_view kind);

bool isPartKind(std::string_view kind);

}  // namespace voltwise
