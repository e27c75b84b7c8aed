#include "updater/per_user_setup.windows.h"

#include <windows.h>

#include "common/app_temp_folder.windows.h"
#include "common/system_error.h"
#include "updater/package_file.windows.h"

namespace voltwise::host {

namespace fs = std::filesystem;

namespace {

// A plain file or folder there, not a link to one.
bool isPlain(const fs::path& path, bool folder) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 &&
         ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) == folder;
}

void removeFolder(const fs::path& folder) {
  std::error_code ignored;  // what cannot be removed now is tried again on the next start
  fs::remove_all(folder, ignored);
}

}  // namespace

PerUserSetup::PerUserSetup(const fs::path& executable) : folder_(executable.parent_path()) {}

fs::path PerUserSetup::oldFolder() const {
  fs::path old = folder_;
  return old += L".old";
}

Result<void> PerUserSetup::mayUpdate() const {
  if (isPlain(folder_, true) && isPlain(folder_ / kPerUserInstallMarker, false)) return {};
  return managedElsewhere(folder_);
}

Result<void> PerUserSetup::install(PackageFile& package) {
  if (Result<void> allowed = mayUpdate(); !allowed.ok()) return allowed;
  PackageFile::Native& setup = package.native();
  // NSIS takes the folder after "/D=" as it stands, unquoted, and only as the last option.
  std::wstring line = L"\"" + setup.path.native() + L"\" /S /WAITPID=" +
                      std::to_wstring(GetCurrentProcessId()) + L" /D=" + folder_.native();
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // Out of any job the app runs in, so that the installer outlives the app; in a job that allows
  // no breaking away, as part of it. It works in the download's folder, never inside the install
  // folder it is to rename.
  const auto start = [&](DWORD flags) {
    return CreateProcessW(setup.path.c_str(), line.data(), nullptr, nullptr, FALSE,
                          flags | CREATE_UNICODE_ENVIRONMENT, nullptr, setup.folder.path.c_str(),
                          &startup, &process);
  };
  if (!start(CREATE_BREAKAWAY_FROM_JOB) && (GetLastError() != ERROR_ACCESS_DENIED || !start(0))) {
    return systemFailure(static_cast<int>(GetLastError()), "the installer cannot be started");
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  setup.handedOver = true;
  return {};
}

void PerUserSetup::removeReplacedVersion() {
  if (mayUpdate().ok()) removeFolder(oldFolder());
  const fs::path temp = appTempFolder();
  std::error_code error;
  for (fs::directory_iterator entry(temp, error), end; !error && entry != end;
       entry.increment(error)) {
    if (entry->path().filename().native().starts_with(PackageFile::Native::kFolderPrefix)) {
      removeFolder(entry->path());
    }
  }
}

std::unique_ptr<Installer> platformInstaller(const fs::path& executable) {
  return std::make_unique<PerUserSetup>(executable);
}

}  // namespace voltwise::host
