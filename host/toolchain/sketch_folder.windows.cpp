#include <windows.h>
// After windows.h:
#include <bcrypt.h>
#include <sddl.h>

#include <filesystem>
#include <vector>

#include "common/handle.windows.h"
#include "common/system_error.h"
#include "common/text_file.windows.h"
#include "common/wide_text.windows.h"
#include "toolchain/sketch_folder.h"

namespace voltwise::host {

namespace fs = std::filesystem;

struct SketchFolder::Place {
  explicit Place(fs::path run) : runFolder(std::move(run)) {}
  Place(const Place&) = delete;
  Place& operator=(const Place&) = delete;
  ~Place() {
    held.clear();
    // The folder is private, so nobody can swap what is inside it while it is removed.
    std::error_code ignored;
    fs::remove_all(runFolder, ignored);
  }

  fs::path runFolder;  // removed with everything in it at the end
  fs::path sketchFolder;
  std::string path;          // the sketch folder's short (ASCII) path, as the tool gets it
  std::vector<Handle> held;  // the app's, the run's and the sketch's folder: none can be swapped
};

namespace {

Failure lastError(const fs::path& folder) {
  const int error = static_cast<int>(GetLastError());
  return systemFailure(error, narrow(folder.native()));
}

// "run-" and 16 random hexadecimal digits; empty when the system gives no random bytes.
std::wstring randomRunName() {
  unsigned char bytes[8];
  if (!BCRYPT_SUCCESS(
          BCryptGenRandom(nullptr, bytes, sizeof bytes, BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
    return {};
  }
  std::wstring name = L"run-";
  for (unsigned char byte : bytes) {
    name += L"0123456789abcdef"[byte >> 4];
    name += L"0123456789abcdef"[byte & 15];
  }
  return name;
}

// A security descriptor that lets this user alone in, handed down to everything inside.
class PrivateAccess {
 public:
  PrivateAccess() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return;
    Handle owned(token);
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<char> user(size);
    wchar_t* sid = nullptr;
    if (!GetTokenInformation(token, TokenUser, user.data(), size, &size) ||
        !ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &sid)) {
      return;
    }
    const std::wstring sddl = std::wstring(L"D:P(A;OICI;FA;;;") + sid + L")";
    LocalFree(sid);
    ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                         &descriptor_, nullptr);
  }
  PrivateAccess(const PrivateAccess&) = delete;
  PrivateAccess& operator=(const PrivateAccess&) = delete;
  ~PrivateAccess() { LocalFree(descriptor_); }

  bool ready() const { return descriptor_ != nullptr; }
  SECURITY_ATTRIBUTES* attributes() {
    attributes_.lpSecurityDescriptor = descriptor_;
    return &attributes_;
  }

 private:
  PSECURITY_DESCRIPTOR descriptor_ = nullptr;
  SECURITY_ATTRIBUTES attributes_{sizeof(attributes_), nullptr, FALSE};
};

// Opens `folder` so that it can be neither removed nor renamed while held; a link, a junction
// or any other reparse point there is refused, never followed.
Result<Handle> holdFolder(const fs::path& folder) {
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

// The folder's 8.3 path, which is plain ASCII on volumes that keep short names: the tool's
// builds break on other characters, which a user's name puts in the temporary folder.
std::wstring shortPath(const fs::path& folder) {
  const DWORD size = GetShortPathNameW(folder.c_str(), nullptr, 0);
  std::wstring buffer(size, L'\0');
  const DWORD length = size ? GetShortPathNameW(folder.c_str(), buffer.data(), size) : 0;
  return length > 0 && length < size ? buffer.substr(0, length) : folder.native();
}

fs::path tempFolder() {
  wchar_t buffer[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, buffer);
  return length > 0 && length <= MAX_PATH ? fs::path(std::wstring(buffer, length)) : fs::path();
}

}  // namespace

Result<SketchFolder> SketchFolder::create() {
  PrivateAccess access;
  if (!access.ready()) return systemFailure(static_cast<int>(GetLastError()));
  const fs::path temp = tempFolder();
  if (temp.empty()) return systemFailure(static_cast<int>(GetLastError()));
  const fs::path app = temp / L"voltwise";
  if (!CreateDirectoryW(app.c_str(), access.attributes()) &&
      GetLastError() != ERROR_ALREADY_EXISTS) {
    return lastError(app);
  }
  Result<Handle> appHeld = holdFolder(app);
  if (!appHeld.ok()) return appHeld.failure();

  // A fresh name nobody could have planted anything under; a clash only means "pick another".
  fs::path run;
  for (int attempt = 0;; ++attempt) {
    const std::wstring name = randomRunName();
    if (name.empty()) return systemFailure(static_cast<int>(GetLastError()));
    run = app / name;
    if (CreateDirectoryW(run.c_str(), access.attributes())) break;
    if (GetLastError() != ERROR_ALREADY_EXISTS || attempt == 9) return lastError(run);
  }
  // From here on the run folder is ours alone and the place removes it.
  auto place = std::make_unique<Place>(run);
  place->held.push_back(std::move(appHeld).value());
  place->sketchFolder = run / kName;
  for (const fs::path& folder : {run, place->sketchFolder}) {
    if (folder != run && !CreateDirectoryW(folder.c_str(), nullptr)) return lastError(folder);
    Result<Handle> held = holdFolder(folder);
    if (!held.ok()) return held.failure();
    place->held.push_back(std::move(held).value());
  }
  // Only the folders above it by their short names: the sketch folder's own name must stay the
  // sketch's, which the tool looks for inside it.
  place->path = narrow((fs::path(shortPath(run)) / kName).native());
  return SketchFolder(std::move(place));
}

SketchFolder::SketchFolder(std::unique_ptr<Place> place) : place_(std::move(place)) {}
SketchFolder::SketchFolder(SketchFolder&& other) noexcept = default;
SketchFolder::~SketchFolder() = default;

const std::string& SketchFolder::path() const {
  return place_->path;
}

Result<void> SketchFolder::write_sketch(std::string_view code) const {
  const fs::path file = place_->sketchFolder / (std::wstring(kName.begin(), kName.end()) + L".ino");
  return write_new_text_file(file.native(), code);
}

}  // namespace voltwise::host
