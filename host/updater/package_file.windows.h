// How the downloaded package is held on Windows: "voltwise-setup.exe" in a fresh folder of the
// app's temporary folder that only this user may enter (common/app_temp_folder.windows.h). While
// it is downloaded, nobody else may open it; once written it is held open read-only, sharing
// only reading, so nobody can change or remove it while it is verified and started. It goes with
// its folder, unless the installer has been started from it: then the app's next start removes it.
#pragma once

#include <filesystem>

#include "common/app_temp_folder.windows.h"
#include "common/handle.windows.h"
#include "updater/package_file.h"

namespace voltwise::host {

struct PackageFile::Native {
  static constexpr wchar_t kFolderPrefix[] = L"update-";

  explicit Native(HeldFolder made) : folder(std::move(made)) {}
  Native(const Native&) = delete;
  Native& operator=(const Native&) = delete;
  ~Native();

  HeldFolder folder;
  std::filesystem::path path;  // the file itself
  Handle file;
  bool handedOver = false;  // set once the installer runs from it
};

}  // namespace voltwise::host
