// The voltwise executable: builds the application context, then hands over to the window.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "app/app_config.h"
#include "app/app_context.h"
#include "app/bridge/secret_facility.h"
#include "app/bridge/update_facility.h"
#include "commands/command_worker.h"
#include "platform/desktop.h"
#include "platform/single_instance.h"
#include "secrets/key_protection.h"
#include "secrets/sealed_file_store.h"
#include "secrets/secret_service_store.h"
#include "updater/installer.h"
#include "updater/updater.h"

namespace {

constexpr std::size_t kContextThreadStack = 8 * 1024 * 1024;
// How long a start waits for a copy that is ending (it may take a while to write the page's
// storage) or for the running copy to show its window.
constexpr std::chrono::seconds kStartPatience(60);

// Release builds take one option, the one a restart passes, and ignore every other argument. The
// test build also accepts --automation (WebKitWebDriver passes it when it starts the app) and
// --report-first-paint (for the start-up benchmark).
voltwise::host::DesktopOptions desktopOptions(int argc, char** argv) {
  voltwise::host::DesktopOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    options.afterRestart |= argument == voltwise::host::kAfterRestartOption;
#ifdef VOLTWISE_TEST_BUILD
    options.automation |= argument == "--automation";
    options.reportFirstPaint |= argument == "--report-first-paint";
#endif
  }
  return options;
}

// The test build can be pointed at a relay that a test started on a free port.
std::string_view relayUrl() {
#ifdef VOLTWISE_TEST_BUILD
  if (const char* url = std::getenv("VOLTWISE_TEST_RELAY_URL"); url != nullptr && *url != '\0')
    return url;
#endif
  return voltwise::host::config::relayUrl;
}

// The update host and key the app was built with. Test builds instead take those of a server and
// a key the tests make (VOLTWISE_TEST_UPDATE_HOST, VOLTWISE_TEST_UPDATE_KEY) and may use plain
// HTTP on this machine's loopback addresses; release builds only ever use HTTPS.
voltwise::host::UpdaterSettings updaterSettings(const voltwise::host::AppContext& context) {
  using namespace voltwise::host;
  std::string host(config::updateHost);
  UpdaterSettings settings;
  settings.publicKey = config::updatePublicKey;
  settings.currentVersion = context.version;
#ifdef VOLTWISE_TEST_BUILD
  settings.allowLoopbackHttp = true;
  if (const char* testHost = std::getenv("VOLTWISE_TEST_UPDATE_HOST")) host = testHost;
  if (const char* testKey = std::getenv("VOLTWISE_TEST_UPDATE_KEY")) settings.publicKey = testKey;
#endif
  settings.endpoint = host + std::string(config::updateManifestPath);
  return settings;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace voltwise::host;
  const DesktopOptions options = desktopOptions(argc, argv);
  const Result<SingleInstance::Claimed> claim = SingleInstance::claim(
      options.afterRestart ? SingleInstance::Start::afterRestart : SingleInstance::Start::ordinary,
      kStartPatience);
  if (!claim.ok()) fatalError("another copy of the app may be running: " + claim.error());
  if (std::holds_alternative<SingleInstance::ShownElsewhere>(claim.value())) return EXIT_SUCCESS;
  SingleInstance& instance = *std::get<std::unique_ptr<SingleInstance>>(claim.value());

  std::optional<AppContext> context;
  if (!runOnThreadWithStack(kContextThreadStack, [&context] {
        context = buildAppContext(compiledInPage(), relayUrl());
      })) {
    fatalError("cannot start the thread that prepares the application");
  }
  if (!context) fatalError("the compiled-in page has no index.html");
  context->executable = runningExecutable();
#ifdef VOLTWISE_TEST_VERSION
  // The end-to-end tests' next version: the same app under the version number after ours.
  context->version = VOLTWISE_TEST_VERSION;
#endif

  CommandWorker worker;
  const std::unique_ptr<Installer> installer = platformInstaller(context->executable);
  Updater updater(updaterSettings(*context), *installer);
  UpdateFacility updates(updater);
  SecretServiceStore secretService;
  SealedFileStore sealedFile(sealingKeyFile());
  KeyProtection keyProtection{&secretService, &sealedFile};
  SecretFacility secrets(keyProtection);
  const int exitCode = runDesktop(*context, worker, updates, secrets, instance, options);
  // A run or a download may still be going on; closing the window must not wait for it.
  std::fflush(nullptr);
  std::_Exit(exitCode);
}
