// Any bytes as the tool call the page hands to normalizeToolCall: nothing may crash or throw, and
// whatever comes back is a JSON record of one of the nine kinds that reads back the same.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "tutor/tutor_action.h"
#include "tutor/tutor_tools.h"

namespace {

bool isToolName(const voltwise::Json& kind) {
  for (const voltwise::Json& tool : voltwise::tutorToolSpecs())
    if (tool["name"] == kind) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace voltwise;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::optional<std::string> action = normalizeToolCallText(text);
  if (!action) return 0;
  const Json parsed = parseJsonText(*action);
  const Json* kind = member(parsed, "kind");
  if (kind == nullptr || !isToolName(*kind)) std::abort();
  const bool confirm = *kind == "run" || *kind == "clearCode";
  if (needsConfirmationText(*action) != confirm) std::abort();
  return 0;
}
