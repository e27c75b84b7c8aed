// Decides which arduino-cli program to start. Asked afresh by every command, so a tool placed
// or removed while the app runs is noticed on the next command.
#pragma once

#include <string>

namespace voltwise::host {

// The environment variable VOLTWISE_ARDUINO_CLI when it is set and not empty: it names the program
// outright, so that tests (and developers) can put a tool of their choice in place of any that is
// installed. Otherwise the first that exists: "arduino-cli" beside the running executable (where
// the installer puts it), "/opt/homebrew/bin/arduino-cli", "/usr/local/bin/arduino-cli"; otherwise
// the bare name "arduino-cli", which the process runner looks up on PATH.
std::string locate_arduino_cli();

}  // namespace voltwise::host
