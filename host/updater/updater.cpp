/*
 * Works in two calls: a check fetches the manifest and compares versions, and its offer is then
 * handed back to be downloaded, verified and installed. Each step returns its failure at once, so
 * a later step can rely on the earlier ones having succeeded. The installer is shared with the
 * caller and is held by reference, so it must outlive the updater.
 */
#include "updater/updater.h"

#include <utility>

#include "updater/minisign.h"

namespace voltwise::host {

Updater::Updater(UpdaterSettings settings, Installer& installer)
    : settings_(std::move(settings)), installer_(installer) {}

// Both transfers identify themselves alike, for example as "Voltwise/0.3.2 (linux-x86_64)"; only
// the limits differ between manifest and package.
TransferOptions Updater::transferOptions(const TransferLimits& limits) const {
  return {limits, settings_.allowLoopbackHttp,
          "Voltwise/" + settings_.currentVersion + " (" + std::string(kPlatformKey) + ")"};
}

Result<std::optional<AvailableUpdate>> Updater::check() {
  // The page of the running app asks for updates, so this app has started: the version it
  // replaced is no longer needed.
  installer_.removeReplacedVersion();
  // Parsed before the fetch, so an app whose own version is unreadable sends no request.
  const std::optional<SemanticVersion> current = parseSemanticVersion(settings_.currentVersion);
  if (!current) return Failure{Failure::failed, "this app's version is not a semantic version"};
  const Result<std::string> text =
      fetchText(settings_.endpoint, transferOptions(settings_.manifestLimits));
  if (!text.ok()) return text.failure();
  Result<UpdateManifest> manifest = parseUpdateManifest(text.value());
  if (!manifest.ok()) return manifest.failure();
  // An equal or older version is a success without an offer, not a failure. The platform's entry
  // is looked up only after this, so an incomplete entry does no harm when there is nothing newer.
  if (compareVersions(manifest.value().version, *current) <= 0) {
    return std::optional<AvailableUpdate>();
  }
  Result<PlatformPackage> package = platformPackage(manifest.value(), kPlatformKey);
  if (!package.ok()) return package.failure();
  return std::optional<AvailableUpdate>(
      AvailableUpdate{std::move(manifest.value()), std::move(package.value())});
}

Result<void> Updater::downloadAndInstall(const AvailableUpdate& update) {
  // Permission, key and signature are settled before the temporary file and the download, so a
  // case that cannot succeed costs no transfer.
  if (Result<void> allowed = installer_.mayUpdate(); !allowed.ok()) return allowed;
  const Result<MinisignPublicKey> key = parsePublicKeySetting(settings_.publicKey);
  if (!key.ok()) return key.failure();
  const std::optional<std::string> signatureFile = decodeBase64Text(update.package.signature);
  if (!signatureFile) return Failure{Failure::failed, "the package's signature cannot be read"};
  const Result<MinisignSignature> signature = parseSignatureFile(*signatureFile);
  if (!signature.ok()) return signature.failure();

  Result<PackageFile> package = PackageFile::create();
  if (!package.ok()) return package.failure();
  if (Result<void> downloaded = downloadToFile(update.package.url, package.value(),
                                               transferOptions(settings_.packageLimits));
      !downloaded.ok()) {
    return downloaded;
  }
  // Writing has to be finished before the file is verified, and the same PackageFile object that
  // was verified goes on to the installer.
  if (Result<void> finished = package.value().finishWriting(); !finished.ok()) return finished;
  if (Result<void> verified = verifyFile(key.value(), signature.value(), package.value());
      !verified.ok()) {
    return verified;
  }
  // The manifest itself is not signed: only the signed comment tells which version this is, so
  // an old package offered under a new version number is refused.
  const std::string& comment = signature.value().trustedComment;
  const std::string signedVersion = trustedCommentField(comment, "version");
  // The texts must be equal, not merely equal in precedence. A field missing from the comment
  // reads as "", which never matches the platform key, so such a package is refused.
  if (signedVersion != update.manifest.versionText ||
      trustedCommentField(comment, "platform") != kPlatformKey) {
    return Failure{Failure::refused, "the package is signed as version \"" + signedVersion +
                                         "\" for \"" + trustedCommentField(comment, "platform") +
                                         "\", not as " + update.manifest.versionText + " for " +
                                         std::string(kPlatformKey)};
  }
  return installer_.install(package.value());
}

// Returns the first field with this key, or "" when there is none. For
// "version:0.3.3\tplatform:linux-x86_64" and the key "platform", the first field is skipped and
// "linux-x86_64" returned.
std::string trustedCommentField(std::string_view comment, std::string_view key) {
  while (!comment.empty()) {
    const std::size_t end = comment.find('\t');
    const std::string_view field = comment.substr(0, end);
    // The size test makes the index valid, and the colon test keeps the key "version" from
    // matching a field such as "versions:2".
    if (field.size() > key.size() && field.starts_with(key) && field[key.size()] == ':')
      return std::string(field.substr(key.size() + 1));
    if (end == std::string_view::npos) break;
    comment.remove_prefix(end + 1);
  }
  return {};
}

}  // namespace voltwise::host
