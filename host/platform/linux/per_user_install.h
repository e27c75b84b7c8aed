// The per-user install on Linux: one folder holding the executable and its files. An update
// unpacks the signed archive into a work folder beside it and swaps the two folders in one
// rename, so the install is wholly old or wholly new at every moment. The old folder waits in
// the work folder until the new version has started, which then removes it.
#pragma once

#include <filesystem>
#include <string>

#include "updater/installer.h"

namespace voltwise::host {

class PerUserInstall final : public Installer {
 public:
  // `executable`: the installed program, directly inside the install folder.
  explicit PerUserInstall(std::filesystem::path executable);

  std::optional<Failure> install(const PackageFile& package) override;
  void removeReplacedVersion() override;

  // Beside the install folder, named after it: ".<folder>.update".
  std::filesystem::path workFolder() const;

 private:
  std::filesystem::path folder_;
  std::string executableName_;
};

}  // namespace voltwise::host
