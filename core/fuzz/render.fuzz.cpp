// Any JSON text through the validator and both renderers: nothing may crash or throw, and a model
// that validates (with text ids and values) must draw in both views.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "circuit/breadboard.h"
#include "circuit/schematic.h"
#include "circuit/validator.h"

namespace {

// Only called on a model that validated: its parts are a list of records.
bool hasTextIdsAndValues(const voltwise::Json& model) {
  for (const voltwise::Json& part : *voltwise::member(model, "parts")) {
    const voltwise::Json* id = voltwise::member(part, "id");
    const voltwise::Json* value = voltwise::member(part, "value");
    if (id == nullptr || !id->is_string() || (value != nullptr && !value->is_string()))
      return false;
  }
  return true;
}

bool isWholePicture(const std::string& svg) {
  return svg.starts_with("<svg viewBox=\"0 0 460 ") && svg.ends_with("</svg>");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace voltwise;
  const Json model = parseJsonText(std::string_view(reinterpret_cast<const char*>(data), size));
  if (model.is_discarded()) return 0;
  const BoardProfile& board = boardProfiles()[size % boardProfiles().size()];

  const std::optional<std::string> schematic = renderSchematic(model, board);
  const std::optional<std::string> breadboard = renderBreadboard(model, board);
  if (schematic && !isWholePicture(*schematic)) std::abort();
  if (breadboard && !isWholePicture(*breadboard)) std::abort();
  if (validateCircuit(&model).ok && hasTextIdsAndValues(model) && !(schematic && breadboard))
    std::abort();
  return 0;
}
