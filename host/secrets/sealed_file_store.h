// The fallback when no Secret Service is reachable: the key is sealed with libsodium's secretbox
// (XSalsa20-Poly1305) and the reference carries the Base64 of nonce and ciphertext. The sealing
// key is 32 random bytes in a file of the user's own (mode 0600, in a folder of mode 0700) that
// lies outside the web view's data and cache folders, so the page's storage alone reveals nothing.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "secrets/secret_store.h"

namespace voltwise::host {

class SealedFileStore final : public SecretStore {
 public:
  // `keyFile`: where the sealing key is kept; made with its folder on the first `keep`.
  explicit SealedFileStore(std::filesystem::path keyFile) : keyFile_(std::move(keyFile)) {}

  std::string_view kind() const override { return "sealed"; }
  Result<std::string> keep(std::string_view secret) override;
  std::optional<std::string> recover(std::string_view payload) override;
  // Removes the sealing key, so no blob sealed with it can be opened again; unless a blob is
  // kept, which the key must still open.
  Result<void> forgetAllBut(std::string_view kept) override;

 private:
  std::filesystem::path keyFile_;
};

}  // namespace voltwise::host
