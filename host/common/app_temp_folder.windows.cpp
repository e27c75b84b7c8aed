/*
 * Makes fresh folders with random names inside the app's temporary folder and hands them out with
 * open handles. makePrivateAppTempFolder first builds the access list, then makes or finds the
 * app's folder, holds it, and only then makes the new folder inside and holds that too. Both go
 * through holdFolder, which looks at the opened handle and not at the path, so the check and the
 * handle concern the same object.
 */
#include "common/app_temp_folder.windows.h"

#include <windows.h>
// After windows.h:
#include <bcrypt.h>
#include <sddl.h>

#include "common/system_error.h"
#include "common/wide_text.windows.h"

namespace voltwise::host {

namespace fs = std::filesystem;

namespace {

// The error code is read before anything else, since a later system call, such as one made while
// converting the path, could replace it.
Failure lastError(const fs::path& folder) {
  const int error = static_cast<int>(GetLastError());
  return systemFailure(error, narrow(folder.native()));
}

// `prefix` and 16 random hexadecimal digits; empty when the system gives no random bytes.
std::wstring randomName(std::wstring_view prefix) {
  unsigned char bytes[8];
  if (!BCRYPT_SUCCESS(
          BCryptGenRandom(nullptr, bytes, sizeof bytes, BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
    return {};
  }
  std::wstring name(prefix);
  // Each byte gives two digits, high half first: 0x3f becomes "3f", so 8 bytes give 16 digits.
  for (unsigned char byte : bytes) {
    name += L"0123456789abcdef"[byte >> 4];
    name += L"0123456789abcdef"[byte & 15];
  }
  return name;
}

// A security descriptor that lets this user alone in, handed down to everything inside.
class PrivateAccess {
 public:
  // Any step that fails leaves descriptor_ null, which ready() reports; callers must ask it before
  // using attributes().
  PrivateAccess() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return;
    Handle owned(token);
    DWORD size = 0;
    // This first call only asks for the size the user's record needs; the second one fills the
    // buffer.
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<char> user(size);
    wchar_t* sid = nullptr;
    if (!GetTokenInformation(token, TokenUser, user.data(), size, &size) ||
        !ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &sid)) {
      return;
    }
    // P keeps the parent's entries from being inherited, OICI hands this entry down to files and
    // folders inside, and FA grants full access to the one SID named.
    const std::wstring sddl = std::wstring(L"D:P(A;OICI;FA;;;") + sid + L")";
    LocalFree(sid);
    ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                         &descriptor_, nullptr);
  }
  // A copy would free the same descriptor twice.
  PrivateAccess(const PrivateAccess&) = delete;
  PrivateAccess& operator=(const PrivateAccess&) = delete;
  ~PrivateAccess() { LocalFree(descriptor_); }

  bool ready() const { return descriptor_ != nullptr; }
  // The result points into this object, so it may be used only while the object lives.
  SECURITY_ATTRIBUTES* attributes() {
    attributes_.lpSecurityDescriptor = descriptor_;
    return &attributes_;
  }

 private:
  PSECURITY_DESCRIPTOR descriptor_ = nullptr;
  SECURITY_ATTRIBUTES attributes_{sizeof(attributes_), nullptr, FALSE};
};

}  // namespace

fs::path appTempFolder() {
  wchar_t buffer[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, buffer);
  // When the buffer is too small, GetTempPathW returns the size it needs, which is above MAX_PATH;
  // 0 means it failed. Both give an empty path.
  return length > 0 && length <= MAX_PATH ? fs::path(std::wstring(buffer, length)) / L"voltwise"
                                          : fs::path();
}

Result<Handle> holdFolder(const fs::path& folder) {
  // Windows opens a folder this way only with FILE_FLAG_BACKUP_SEMANTICS.
  // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself, so that the attribute check below can see
  // it.
  Handle held(CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                          nullptr, OPEN_EXISTING,
                          FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!held.isOpen()) return lastError(folder);
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(held.get(), &info)) return lastError(folder);
  if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    return Failure{Failure::refused, narrow(folder.native()) + " is a link, not a folder"};
  }
  if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return Failure{Failure::refused, narrow(folder.native()) + " is not a folder"};
  }
  return held;
}

Result<HeldFolder> makePrivateAppTempFolder(std::wstring_view prefix) {
  PrivateAccess access;
  if (!access.ready()) return systemFailure(static_cast<int>(GetLastError()));
  const fs::path app = appTempFolder();
  if (app.empty()) return systemFailure(static_cast<int>(GetLastError()));
  // The name being taken is normal after an earlier run; holdFolder below refuses it if it is a
  // link or a plain file.
  if (!CreateDirectoryW(app.c_str(), access.attributes()) &&
      GetLastError() != ERROR_ALREADY_EXISTS) {
    return lastError(app);
  }
  HeldFolder made;
  Result<Handle> appHeld = holdFolder(app);
  if (!appHeld.ok()) return appHeld.failure();
  made.held.push_back(std::move(appHeld).value());

  // A fresh name nobody could have planted anything under; a clash only means "pick another".
  for (int attempt = 0;; ++attempt) {
    const std::wstring name = randomName(prefix);
    if (name.empty()) return systemFailure(static_cast<int>(GetLastError()));
    made.path = app / name;
    if (CreateDirectoryW(made.path.c_str(), access.attributes())) break;
    // Only a clash is worth another name. Attempts count from 0 to 9, so the tenth clash gives up.
    if (GetLastError() != ERROR_ALREADY_EXISTS || attempt == 9) return lastError(made.path);
  }
  Result<Handle> held = holdFolder(made.path);
  if (!held.ok()) {
    std::error_code ignored;
    // The new folder is still empty, so a plain remove is enough; its own error must not hide the
    // reason the hold failed.
    fs::remove(made.path, ignored);
    return held.failure();
  }
  made.held.push_back(std::move(held).value());
  return made;
}

}  // namespace voltwise::host
