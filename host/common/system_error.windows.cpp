#include "common/system_error.h"

#include <windows.h>

#include "common/wide_text.windows.h"

namespace voltwise::host {

// The system's own description in the user's language (the C++ library's text is in the ANSI
// code page, which garbles e.g. Chinese), without the trailing period and line end. The web
// transfers' errors are described by WinHTTP, when the program uses it.
std::string systemErrorText(int errorCode) {
  wchar_t* buffer = nullptr;
  const HMODULE winhttp = GetModuleHandleW(L"winhttp.dll");
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS |
          (winhttp != nullptr ? FORMAT_MESSAGE_FROM_HMODULE : 0),
      winhttp, static_cast<DWORD>(errorCode), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text(buffer, length);
  LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ' ||
                           text.back() == L'.' || text.back() == L'\x3002')) {
    text.pop_back();
  }
  if (text.empty()) text = L"Unknown error";
  return narrow(text) + " (os error " + std::to_string(errorCode) + ")";
}

}  // namespace voltwise::host
