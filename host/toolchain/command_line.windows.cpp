/*
 * Builds the single line a Windows program is started with, and finds the file a bare program name
 * stands for. command_line sends the program and each widened argument through quote_argument and
 * joins them with spaces. search_program collects folders in order, beginning with that of
 * own_executable, and returns the first match.
 */
#include "toolchain/command_line.windows.h"

#include <windows.h>

#include <algorithm>
#include <filesystem>

#include "common/wide_text.windows.h"

namespace voltwise::host {

namespace fs = std::filesystem;

std::wstring quote_argument(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    return argument;
  }
  std::wstring quoted = L"\"";
  // Backslashes are held back until the next character shows how to write them: one before a quote
  // comes out as 2 * 1 + 1 = 3.
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are literal unless a quote follows them; then each one is doubled.
    quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    quoted += c;
    backslashes = 0;
  }
  quoted.append(2 * backslashes, L'\\');  // before the closing quote
  return quoted + L'"';
}

std::wstring command_line(const std::wstring& program, const std::vector<std::string>& args) {
  std::wstring line = quote_argument(program);
  for (const std::string& arg : args) line += L' ' + quote_argument(widen(arg));
  return line;
}

std::wstring own_executable() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    // A path that does not fit returns the full buffer size, so the loop retries with twice the
    // room; a failure returns 0 and gives an empty string.
    if (length < buffer.size()) return buffer.substr(0, length);
    buffer.resize(buffer.size() * 2);
  }
}

namespace {

std::wstring systemFolder(UINT (*get)(LPWSTR, UINT)) {
  wchar_t buffer[MAX_PATH];
  const UINT length = get(buffer, MAX_PATH);
  return length > 0 && length < MAX_PATH ? std::wstring(buffer, length) : std::wstring();
}

}  // namespace

std::optional<std::wstring> search_program(const std::wstring& name) {
  fs::path file(name);
  if (!file.has_extension()) file += L".exe";
  std::vector<std::wstring> folders = {fs::path(own_executable()).parent_path().native(),
                                       systemFolder(GetSystemDirectoryW),
                                       systemFolder(GetWindowsDirectoryW)};
  if (const wchar_t* path = _wgetenv(L"PATH")) {
    const std::wstring list = path;
    for (std::size_t start = 0; start <= list.size();) {
      // With no ';' left, find gives npos and min turns it into the list's length; start then
      // moves past the end and the loop stops.
      const std::size_t end = std::min(list.find(L';', start), list.size());
      std::wstring folder = list.substr(start, end - start);
      if (folder.size() >= 2 && folder.front() == L'"' && folder.back() == L'"') {
        folder = folder.substr(1, folder.size() - 2);
      }
      folders.push_back(folder);
      start = end + 1;
    }
  }
  for (const std::wstring& folder : folders) {
    if (folder.empty()) continue;  // an empty entry would mean the current folder
    // Passing an error code keeps an unreadable folder from throwing; the search just moves on.
    std::error_code error;
    const fs::path candidate = fs::path(folder) / file;
    if (fs::is_regular_file(candidate, error)) return candidate.native();
  }
  return std::nullopt;
}

}  // namespace voltwise::host
