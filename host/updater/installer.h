// The platform's install step, behind one interface: Linux swaps the per-user install folder
// (updater/per_user_install.linux.h); Windows hands over to the signed installer
// (docs/updates.md). The updater calls it only with a package whose signature has verified.
#pragma once

#include <filesystem>
#include <memory>
#include <string_view>

#include "common/result.h"
#include "updater/package_file.h"

namespace voltwise::host {

// In every install folder the app's own per-user install made: a folder without it is managed
// elsewhere (a package manager, an administrator), and the app never updates or removes anything
// there.
inline constexpr std::string_view kPerUserInstallMarker = ".voltwise-per-user-install";

// Why the copy of the app installed in `folder` does not update itself.
Failure managedElsewhere(const std::filesystem::path& folder);

class Installer {
 public:
  virtual ~Installer() = default;

  // Succeeds when this copy of the app may update itself; otherwise fails with why not (it is
  // managed elsewhere). Asked before anything is downloaded.
  virtual Result<void> mayUpdate() const = 0;

  // Installs the package so that the next start runs the new version; on failure the installed
  // app is left exactly as it was.
  virtual Result<void> install(PackageFile& package) = 0;

  // The app that runs now has started: whatever an earlier install kept of the version it
  // replaced can go.
  virtual void removeReplacedVersion() = 0;
};

// This platform's install step for the app started from `executable`.
std::unique_ptr<Installer> platformInstaller(const std::filesystem::path& executable);

}  // namespace voltwise::host
