// Linux: the desktop's Secret Service, else a blob sealed with a key file of the user's own.
#include "secrets/platform_stores.h"

#include <glib.h>

#include <string>

#include "secrets/sealed_file_store.h"
#include "secrets/secret_service_store.h"

namespace voltwise::host {

std::vector<std::unique_ptr<SecretStore>> platformSecretStores(std::string_view appIdentifier) {
  g_autofree char* keyFile = g_build_filename(
      g_get_user_config_dir(), std::string(appIdentifier).c_str(), "sealing.key", nullptr);
  std::vector<std::unique_ptr<SecretStore>> stores;
  stores.push_back(std::make_unique<SecretServiceStore>());
  stores.push_back(std::make_unique<SealedFileStore>(keyFile));
  return stores;
}

}  // namespace voltwise::host
