// The minisign signature format, verified with libsodium (Ed25519, BLAKE2b-512). Both kinds of
// signature minisign writes are accepted: "Ed" signs the file itself, "ED" (minisign's default)
// signs the file's BLAKE2b-512 hash. A signature counts only when it comes from the key we trust
// (same key id), matches the file, and its trusted comment carries a valid global signature.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "updater/package_file.h"

namespace voltwise::host {

struct MinisignPublicKey {
  std::array<unsigned char, 8> keyId;
  std::array<unsigned char, 32> key;
};

struct MinisignSignature {
  bool prehashed = false;  // "ED"
  std::array<unsigned char, 8> keyId;
  std::array<unsigned char, 64> signature;
  std::string trustedComment;  // the text after "trusted comment: "
  std::array<unsigned char, 64> globalSignature;
};

// From the Base64 text of a whole minisign public-key file (two lines), as the app's build
// settings hold it.
Result<MinisignPublicKey> parsePublicKeySetting(std::string_view base64);

// The text behind standard Base64 (how the manifest carries a .minisig file); nothing when it is
// not Base64.
std::optional<std::string> decodeBase64Text(std::string_view base64);

// From the text of a .minisig file: untrusted comment, signature, trusted comment, global
// signature, one per line.
Result<MinisignSignature> parseSignatureFile(std::string_view text);

// The key id as minisign prints it: 16 upper-case hex digits, most significant byte first.
std::string keyIdText(const std::array<unsigned char, 8>& keyId);

// Verifies the file, read from its start to its end. Fails with why the file must not be trusted.
Result<void> verifyFile(const MinisignPublicKey& key, const MinisignSignature& signature,
                        const PackageFile& file);

}  // namespace voltwise::host
