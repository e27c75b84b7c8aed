// Decides which arduino-cli program to start. Asked afresh by every command, so a tool placed
// or removed while the app runs is noticed on the next command.
#pragma once

#include <string>

namespace voltwise::host {

// The first that exists: "arduino-cli" beside the running executable (where the installer puts
// it), "/opt/homebrew/bin/arduino-cli", "/usr/local/bin/arduino-cli"; otherwise the bare name
// "arduino-cli", which the process runner looks up on PATH.
std::string locate_arduino_cli();

}  // namespace voltwise::host
