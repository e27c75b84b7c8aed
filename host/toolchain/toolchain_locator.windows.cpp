#include "toolchain/toolchain_locator.h"

#include <cstdlib>
#include <filesystem>

#include "common/wide_text.windows.h"
#include "toolchain/command_line.windows.h"

namespace voltwise::host {

// Windows: the environment's choice, else "arduino-cli.exe" beside the running executable (where
// the installer puts it), else the bare name, which the process runner searches for (".exe"
// appended; the application's folder, the system folders, PATH).
std::string locate_arduino_cli() {
  if (const wchar_t* chosen = _wgetenv(L"VOLTWISE_ARDUINO_CLI"); chosen && *chosen) {
    return narrow(std::wstring_view(chosen));
  }
  namespace fs = std::filesystem;
  const fs::path beside = fs::path(own_executable()).parent_path() / L"arduino-cli.exe";
  std::error_code error;
  if (fs::exists(beside, error)) return narrow(beside.native());
  return "arduino-cli";
}

}  // namespace voltwise::host
