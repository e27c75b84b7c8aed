/*
 * Reads minisign public keys and signatures and checks a package file against them. The two
 * parsers look at the form alone: line count, prefixes, decoded lengths and algorithm letters.
 * Their results go to verifyFile, which does the cryptographic checks: first the key id, then the
 * signature over the file, then the one over the trusted comment. Input that cannot be read gives
 * a "failed" failure, while a package that does not match gives a "refused" one.
 */
#include "updater/minisign.h"

#include <sodium.h>

#include <cstdio>
#include <vector>

namespace voltwise::host {

namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment: ";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";

// sodium_init returns 0 the first time, 1 when the library was already set up and -1 on failure,
// so both 0 and 1 count as ready. The static runs it once and keeps the result, a failure too.
bool sodiumReady() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

// Exactly `expected` bytes from standard Base64 with padding and nothing else around it.
std::optional<std::vector<unsigned char>> decodeBase64(std::string_view text,
                                                       std::size_t expected) {
  // Text that decodes to too much is refused either way: one byte over fits the spare room and
  // fails the length test, more makes libsodium fail.
  std::vector<unsigned char> bytes(expected + 1);
  std::size_t length = 0;
  const char* end = nullptr;
  // Given `end`, libsodium stops at the first character that is not Base64 and still reports
  // success, so comparing `end` with the end of the text is what refuses trailing characters.
  if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length,
                        &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size() || length != expected) {
    return std::nullopt;
  }
  bytes.resize(length);
  return bytes;
}

// The lines of a small text file; a final line feed ends the last line, "\r\n" counts as one.
std::vector<std::string_view> lines(std::string_view text) {
  // The views point into `text`, which must outlive them. "a\r\nb\n" gives "a" and "b"; "a\n\n"
  // gives "a" and an empty line, so an extra blank line changes the count the parsers insist on.
  std::vector<std::string_view> found;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    found.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return found;
}

// `source` must hold at least N bytes; the callers get this from the exact length decodeBase64
// enforces.
template <std::size_t N>
void copyInto(std::array<unsigned char, N>& target, const unsigned char* source) {
  std::copy(source, source + N, target.begin());
}

// Reads the whole file from its start, handing it over in pieces.
template <class Consume>
Result<void> readAll(const PackageFile& file, Consume consume) {
  std::vector<unsigned char> buffer(1 << 16);
  // The offset moves by what was really read, so short reads leave no gaps, and an empty file ends
  // without a call to `consume`.
  for (std::uint64_t offset = 0;;) {
    const Result<std::size_t> count = file.read(offset, buffer.data(), buffer.size());
    if (!count.ok()) return count.failure();
    if (count.value() == 0) return {};
    consume(buffer.data(), count.value());
    offset += count.value();
  }
}

}  // namespace

std::string keyIdText(const std::array<unsigned char, 8>& keyId) {
  std::string text;
  // The id is stored with its least significant byte first, so it is printed from the back: bytes
  // 01 02 03 04 05 06 07 08 give "0807060504030201".
  for (auto byte = keyId.rbegin(); byte != keyId.rend(); ++byte) {
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02X", *byte);
    text += digits;
  }
  return text;
}

std::optional<std::string> decodeBase64Text(std::string_view base64) {
  if (!sodiumReady()) return std::nullopt;
  // Decoded bytes are fewer than the Base64 characters they come from, so the text's own size is
  // room enough; the string is cut to the real length at the end.
  std::string text(base64.size(), '\0');
  std::size_t length = 0;
  const char* end = nullptr;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(text.data()), text.size(), base64.data(),
                        base64.size(), nullptr, &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != base64.data() + base64.size()) {
    return std::nullopt;
  }
  text.resize(length);
  return text;
}

// Two layers of Base64 come off here: the outer one around the whole key file, then the one of its
// second line.
Result<MinisignPublicKey> parsePublicKeySetting(std::string_view base64) {
  const Failure unusable{Failure::failed, "the app's update key is not a minisign public key"};
  const std::optional<std::string> file = decodeBase64Text(base64);
  if (!file) return unusable;
  const std::vector<std::string_view> keyLines = lines(*file);
  if (keyLines.size() != 2 || !keyLines[0].starts_with(kUntrustedPrefix)) return unusable;
  // 42 bytes: the letters "Ed", the key id from offset 2 and the key from offset 10.
  const auto bytes = decodeBase64(keyLines[1], 2 + 8 + 32);
  if (!bytes || (*bytes)[0] != 'E' || (*bytes)[1] != 'd') return unusable;
  MinisignPublicKey key;
  copyInto(key.keyId, bytes->data() + 2);
  copyInto(key.key, bytes->data() + 10);
  return key;
}

Result<MinisignSignature> parseSignatureFile(std::string_view text) {
  const Failure unreadable{Failure::failed, "the package's signature cannot be read"};
  const std::vector<std::string_view> signatureLines = lines(text);
  if (signatureLines.size() != 4 || !signatureLines[0].starts_with(kUntrustedPrefix) ||
      !signatureLines[2].starts_with(kTrustedPrefix)) {
    return unreadable;
  }
  // 74 bytes, laid out like the key: two letters, the key id from offset 2, the signature from
  // offset 10. The second letter, "d" or "D", decides how verifyFile builds the message.
  const auto bytes = decodeBase64(signatureLines[1], 2 + 8 + 64);
  const auto global = decodeBase64(signatureLines[3], 64);
  if (!bytes || !global || (*bytes)[0] != 'E' || ((*bytes)[1] != 'd' && (*bytes)[1] != 'D')) {
    return unreadable;
  }
  MinisignSignature signature;
  signature.prehashed = (*bytes)[1] == 'D';
  copyInto(signature.keyId, bytes->data() + 2);
  copyInto(signature.signature, bytes->data() + 10);
  // Kept exactly as it stands after the prefix, spaces included, because the global signature
  // covers these bytes.
  signature.trustedComment = signatureLines[2].substr(kTrustedPrefix.size());
  copyInto(signature.globalSignature, global->data());
  return signature;
}

Result<void> verifyFile(const MinisignPublicKey& key, const MinisignSignature& signature,
                        const PackageFile& file) {
  if (!sodiumReady()) return Failure{Failure::failed, "the signature checker cannot start"};
  // The id only tells which key was meant and allows a clearer message; the proof is the signature
  // check below.
  if (signature.keyId != key.keyId) {
    return Failure{Failure::refused,
                   "the package is signed with another key (" + keyIdText(signature.keyId) +
                       ") than the one this app trusts (" + keyIdText(key.keyId) + ")"};
  }
  // "ED" signs the BLAKE2b-512 hash of the file, so the file is read in pieces; the older "Ed"
  // signs the file itself, which Ed25519 needs whole.
  std::vector<unsigned char> message;
  if (signature.prehashed) {
    crypto_generichash_state state;
    // No key, and the longest output, 64 bytes, which makes it BLAKE2b-512. Another length would
    // give a different hash, and valid signatures would fail.
    crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
    if (Result<void> read = readAll(file,
                                    [&state](const unsigned char* bytes, std::size_t size) {
                                      crypto_generichash_update(&state, bytes, size);
                                    });
        !read.ok()) {
      return read;
    }
    message.resize(crypto_generichash_BYTES_MAX);
    crypto_generichash_final(&state, message.data(), message.size());
  } else if (Result<void> read = readAll(file,
                                         [&message](const unsigned char* bytes, std::size_t size) {
                                           message.insert(message.end(), bytes, bytes + size);
                                         });
             !read.ok()) {
    return read;
  }
  if (crypto_sign_verify_detached(signature.signature.data(), message.data(), message.size(),
                                  key.key.data()) != 0) {
    return Failure{Failure::refused, "the package does not match its signature"};
  }
  // The trusted comment is covered by a second signature over the first one and the comment.
  std::vector<unsigned char> global(signature.signature.begin(), signature.signature.end());
  // The order matters: the 64 signature bytes first, then the comment without its prefix. Signing
  // them together ties the comment to this signature, so one taken from another package's
  // signature does not verify.
  global.insert(global.end(), signature.trustedComment.begin(), signature.trustedComment.end());
  if (crypto_sign_verify_detached(signature.globalSignature.data(), global.data(), global.size(),
                                  key.key.data()) != 0) {
    return Failure{Failure::refused, "the signature's trusted comment has been changed"};
  }
  return {};
}

}  // namespace voltwise::host
