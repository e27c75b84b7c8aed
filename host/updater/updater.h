// The application updater: asks the update host whether a newer version is offered, and
// downloads, verifies and installs it. It never installs a package whose minisign signature does
// not verify against the key the app was built with, never goes back to an older version (the
// signed trusted comment must name the version offered), and leaves the install untouched when
// any step fails. Calls block; the host makes them off the main thread.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "updater/http_transfer.h"
#include "updater/installer.h"
#include "updater/update_manifest.h"

namespace voltwise::host {

struct UpdaterSettings {
  std::string endpoint;        // the manifest's address
  std::string publicKey;       // Base64 of the minisign public-key file
  std::string currentVersion;  // the running app's semantic version
  bool allowLoopbackHttp = false;
  TransferLimits manifestLimits{1024 * 1024, std::chrono::seconds(30)};
  TransferLimits packageLimits{512 * 1024 * 1024, std::chrono::minutes(15)};
};

struct AvailableUpdate {
  UpdateManifest manifest;
  PlatformPackage package;
};

class Updater {
 public:
  Updater(UpdaterSettings settings, Installer& installer);

  const UpdaterSettings& settings() const { return settings_; }

  // The update on offer, or nothing when the manifest's version is not newer than ours.
  Result<std::optional<AvailableUpdate>> check();

  // Succeeds once the new version is installed (it runs from the next start).
  Result<void> downloadAndInstall(const AvailableUpdate& update);

 private:
  TransferOptions transferOptions(const TransferLimits& limits) const;

  UpdaterSettings settings_;
  Installer& installer_;
};

// What the release tool writes into the signature's trusted comment: tab-separated
// "key:value" fields, among them "version:" and "platform:".
std::string trustedCommentField(std::string_view comment, std::string_view key);

}  // namespace voltwise::host
