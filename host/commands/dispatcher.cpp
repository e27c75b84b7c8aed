#include "commands/dispatcher.h"

#include <string>

namespace voltwise::host {

CommandOutcome dispatchCommand(std::string_view name, const nlohmann::ordered_json&) {
  return {false, "Command " + std::string(name) + " not found"};
}

}  // namespace voltwise::host
