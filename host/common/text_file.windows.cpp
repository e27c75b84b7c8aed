/*
 * Writes files through Windows handles, either replacing a file or making a new one. Both ways
 * open with create() and send the bytes through writeAll(); the Handle closes the file on every
 * return.
 */
#include "common/text_file.windows.h"

#include <windows.h>

#include <algorithm>

#include "common/handle.windows.h"
#include "common/system_error.h"
#include "common/wide_text.windows.h"

namespace voltwise::host {

namespace {

Failure lastError() {
  return systemFailure(static_cast<int>(GetLastError()));
}

Result<void> writeAll(const Handle& file, std::string_view content) {
  while (!content.empty()) {
    // WriteFile takes a 32-bit count, so the content goes in pieces of at most 1 MiB: 2.5 MiB
    // takes three full writes.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(content.size(), 1U << 20));
    DWORD written = 0;
    if (!WriteFile(file.get(), content.data(), chunk, &written, nullptr)) return lastError();
    content.remove_prefix(written);
  }
  return {};
}

Handle create(const std::wstring& path, DWORD disposition) {
  // A link is opened itself rather than what it points to, so that it can be refused.
  return Handle(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, disposition,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

}  // namespace

Result<void> write_text_file(const std::string& path, std::string_view content) {
  // OPEN_ALWAYS leaves existing content alone, so nothing is lost before the link check below.
  const Handle file = create(widen(path), OPEN_ALWAYS);
  if (!file.isOpen()) return lastError();
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file.get(), &info)) return lastError();
  if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    // Opening the link succeeded, so there is no system error to pass on and one is chosen here.
    return systemFailure(ERROR_CANT_ACCESS_FILE);
  }
  // The position is still 0 after opening, so this cuts the file to nothing.
  if (!SetEndOfFile(file.get())) return lastError();
  return writeAll(file, content);
}

Result<void> write_new_text_file(const std::wstring& path, std::string_view content) {
  // CREATE_NEW fails when the name exists, so no link check is needed.
  const Handle file = create(path, CREATE_NEW);
  if (!file.isOpen()) return lastError();
  return writeAll(file, content);
}

}  // namespace voltwise::host
