// Signing keys and releases for the updater's tests, made with the tools a real release uses:
// Debian's minisign and tools/release.py.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace voltwise::host::testing {

struct SigningKey {
  std::filesystem::path secretKey;
  std::string
      publicKeySetting;  // Base64 of the public-key file, as the app's build setting holds it
  std::string keyId;     // all 16 hex digits, as the app writes it
};

// A new key pair without a password, in `folder`.
SigningKey makeSigningKey(const std::filesystem::path& folder, const std::string& name);

struct Release {
  std::filesystem::path package;    // voltwise-<version>-linux-x86_64.tar.gz
  std::filesystem::path signature;  // its .minisig
  std::filesystem::path manifest;   // latest.json
};

// Runs the release tool: `executable` becomes "voltwise" in the archive, beside `files`.
Release makeRelease(const std::filesystem::path& out, const std::string& version,
                    const std::filesystem::path& executable,
                    const std::vector<std::filesystem::path>& files, const SigningKey& key,
                    const std::string& urlBase);

// Runs minisign itself (for what the release tool does not make, such as the older "Ed" form).
void runMinisign(const std::vector<std::string>& args);

std::string base64(const std::string& bytes);

}  // namespace voltwise::host::testing
