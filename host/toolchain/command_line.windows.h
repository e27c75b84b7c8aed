// How a program is named and given its arguments on Windows, where a program receives one command
// line and splits it itself (by the C runtime's rules, which CommandLineToArgvW shares).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace voltwise::host {

// One argument quoted so that the C runtime reads it back unchanged: spaces, quotes, backslashes
// before a quote, and the empty argument survive.
std::wstring quote_argument(const std::wstring& argument);

// The program and its arguments as one command line.
std::wstring command_line(const std::wstring& program, const std::vector<std::string>& args);

// A bare program name (no folder in it) searched for the way Windows starts programs, without the
// current folder: ".exe" appended when the name has no extension, then the running executable's
// folder, the system folders and the folders on PATH. Nothing when no such file exists.
std::optional<std::wstring> search_program(const std::wstring& name);

// The running executable's full path.
std::wstring own_executable();

}  // namespace voltwise::host
