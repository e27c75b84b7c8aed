// Windows: the key is protected with the system's data protection for the current user (DPAPI,
// CryptProtectData, no UI) and the reference's payload is the Base64 of the protected blob. The
// blob is bound to an entropy of the app's own: 32 random bytes in a file of the user's, outside
// the web view's data and cache folders. Only this user on this computer, with that file, opens
// it; removing the file (forgetAllBut) leaves every blob made with it unreadable, as removing the
// sealing key does on Linux.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "secrets/secret_store.h"

namespace voltwise::host {

class DpapiStore final : public SecretStore {
 public:
  // `entropyFile`: where the entropy is kept; made with its folder on the first `keep`.
  explicit DpapiStore(std::filesystem::path entropyFile) : entropyFile_(std::move(entropyFile)) {}

  std::string_view kind() const override { return "dpapi"; }
  Result<std::string> keep(std::string_view secret) override;
  std::optional<std::string> recover(std::string_view payload) override;
  // Removes the entropy file, unless a blob is kept, which it must still open.
  Result<void> forgetAllBut(std::string_view kept) override;

 private:
  std::filesystem::path entropyFile_;
};

}  // namespace voltwise::host
