// Windows: the system's data protection for the current user, bound to an entropy file in the
// user's local application data (%LOCALAPPDATA%\<appIdentifier>\), which stays on this computer.
#include "secrets/platform_stores.h"

#include <windows.h>
// After windows.h:
#include <shlobj.h>

#include <filesystem>

#include "common/wide_text.windows.h"
#include "secrets/dpapi_store.h"

namespace voltwise::host {

std::vector<std::unique_ptr<SecretStore>> platformSecretStores(std::string_view appIdentifier) {
  std::vector<std::unique_ptr<SecretStore>> stores;
  PWSTR local = nullptr;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, &local))) {
    const std::filesystem::path folder = std::filesystem::path(local) / widen(appIdentifier);
    stores.push_back(std::make_unique<DpapiStore>(folder / L"secret-entropy"));
  }
  CoTaskMemFree(local);  // no store without that folder: the key is then never kept
  return stores;
}

}  // namespace voltwise::host
