// The per-user install on Windows: the folder the app's own installer made
// (%LOCALAPPDATA%\Programs\Voltwise unless the user chose another), which holds the marker
// kPerUserInstallMarker. A copy in any other folder is managed elsewhere and is never touched.
//
// An update hands over to the verified installer (packaging/windows/voltwise.nsi): it is started
// silently with this process's id to wait for and this install folder. It unpacks the new version
// beside the install, waits for the app to end, puts the new folder in place of the old one (kept
// as "<folder>.old") and starts the new version, whose first check for updates removes the old
// folder and the downloaded installer.
#pragma once

#include <filesystem>

#include "updater/installer.h"

namespace voltwise::host {

class PerUserSetup final : public Installer {
 public:
  // `executable`: the installed program, directly inside the install folder.
  explicit PerUserSetup(const std::filesystem::path& executable);

  // Only when the install folder is one the app's own installer made.
  Result<void> mayUpdate() const override;
  // Succeeds once the installer has started; the page then asks for the restart, and the
  // installer starts the new version once this process has ended.
  Result<void> install(PackageFile& package) override;
  void removeReplacedVersion() override;

  // Beside the install folder, named after it: "<folder>.old".
  std::filesystem::path oldFolder() const;

 private:
  std::filesystem::path folder_;
};

}  // namespace voltwise::host
