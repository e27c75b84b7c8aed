// The platform's install step, behind one interface: Linux swaps the per-user install folder
// (platform/linux/per_user_install.h); Windows hands over to the signed installer
// (docs/updates.md). The updater calls it only with a package whose signature has verified.
#pragma once

#include <optional>

#include "updater/checked.h"
#include "updater/package_file.h"

namespace voltwise::host {

class Installer {
 public:
  virtual ~Installer() = default;

  // Nothing when this copy of the app may update itself; otherwise why not (it is managed
  // elsewhere). Asked before anything is downloaded.
  virtual std::optional<Failure> cannotUpdate() const = 0;

  // Installs the package so that the next start runs the new version; on failure the installed
  // app is left exactly as it was.
  virtual std::optional<Failure> install(const PackageFile& package) = 0;

  // The app that runs now has started: whatever an earlier install kept of the version it
  // replaced can go.
  virtual void removeReplacedVersion() = 0;
};

}  // namespace voltwise::host
