// The per-user install on Linux: one folder holding the executable and its files, made by the
// app's own per-user install, which leaves the marker file kMarker (owned by the user) in it. A
// copy in any other folder (a system package, a folder of another user) is managed elsewhere and
// is never touched.
//
// An update unpacks the signed archive into a work folder beside the install, flushes it to disk
// and swaps the two folders in one rename, so the install is wholly old or wholly new at every
// moment, even after a power cut. The old folder waits in the work folder until the new version
// has started, which then removes it. Installing and that removal each hold an exclusive lock on
// a file beside the install, so no copy of the app removes the work folder while another unpacks
// into it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "updater/installer.h"

namespace voltwise::host {

class PerUserInstall final : public Installer {
 public:
  static constexpr std::string_view kMarker = kPerUserInstallMarker;

  // `executable`: the installed program, directly inside the install folder.
  explicit PerUserInstall(std::filesystem::path executable);

  // Only when the install folder is one this per-user install made.
  Result<void> mayUpdate() const override;
  Result<void> install(PackageFile& package) override;
  void removeReplacedVersion() override;

  // Beside the install folder, named after it: ".<folder>.update".
  std::filesystem::path workFolder() const;

 private:
  // Beside the install folder: ".<folder>.lock".
  std::filesystem::path lockFile() const;
  std::filesystem::path folder_;
  std::string executableName_;
};

}  // namespace voltwise::host
