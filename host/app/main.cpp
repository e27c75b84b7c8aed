// The voltwise executable: composes the app (the compiled-in page, the page bridge, the command
// worker, the updater and its installer, the key protection, the one running copy) and hands it
// to the window, which is the platform's (platform/desktop.h).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/app_config.h"
#include "app/app_context.h"
#include "app/bridge/page_bridge.h"
#include "app/bridge/secret_facility.h"
#include "app/bridge/update_facility.h"
#include "app/page/crash_page.h"
#include "commands/command_worker.h"
#include "platform/desktop.h"
#include "platform/process.h"
#include "platform/single_instance.h"
#include "secrets/key_protection.h"
#include "secrets/platform_stores.h"
#include "updater/installer.h"
#include "updater/updater.h"

namespace voltwise::host {
namespace {

constexpr std::size_t kContextThreadStack = 8 * 1024 * 1024;
// How long a start waits for a copy that is ending (it may take a while to write the page's
// storage) or for the running copy to show its window.
constexpr std::chrono::seconds kStartPatience(60);

// Closing the window first lets the page write what is still waiting (an edit in its pause before
// it is saved): the page's `__voltwiseClosing` runs, and the window closes once that has returned,
// or after kPageCloseGrace when the page does not answer.
constexpr const char* kClosingScript = "window.__voltwiseClosing && window.__voltwiseClosing();";
constexpr std::chrono::milliseconds kPageCloseGrace(2000);

struct StartOptions {
  bool afterRestart = false;      // started by a restart (kAfterRestartOption)
  bool automation = false;        // test builds: WebKitWebDriver drives the window
  bool reportFirstPaint = false;  // test builds: for the start-up benchmark
};

// Release builds take one option, the one a restart passes, and ignore every other argument. The
// test build also accepts --automation (WebKitWebDriver passes it when it starts the app) and
// --report-first-paint (for the start-up benchmark).
StartOptions startOptions(int argc, char** argv) {
  StartOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    options.afterRestart |= argument == kAfterRestartOption;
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
  return config::relayUrl;
}

// The update host and key the app was built with. Test builds instead take those of a server and
// a key the tests make (VOLTWISE_TEST_UPDATE_HOST, VOLTWISE_TEST_UPDATE_KEY) and may use plain
// HTTP on this machine's loopback addresses; release builds only ever use HTTPS.
UpdaterSettings updaterSettings(const AppContext& context) {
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

AppContext buildContext() {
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
  return std::move(*context);
}

// Runs the app until its window is gone, then ends the process at once: a run or a download may
// still be going on, and closing the window must not wait for it.
[[noreturn]] void runApp(const StartOptions& options, SingleInstance& instance) {
  const AppContext context = buildContext();
  CommandWorker worker;
  const std::unique_ptr<Installer> installer = platformInstaller(context.executable);
  Updater updater(updaterSettings(context), *installer);
  UpdateFacility updates(updater);
  const std::vector<std::unique_ptr<SecretStore>> stores = platformSecretStores(config::identifier);
  KeyProtection keyProtection(stores);
  SecretFacility secrets(keyProtection);

  WindowSettings settings = windowSettings(context);
  settings.closeGrace = kPageCloseGrace;
  settings.automation = options.automation;
  settings.reportFirstPaint = options.reportFirstPaint;
  const std::unique_ptr<Window> window = openWindow(std::move(settings));
  PageBridge bridge(
      *window, worker, updates, secrets, context.version, postToMainThread,
      [&window](const std::string& reply) { window->postReply(reply); },
      [&window](const std::string& event, std::function<void()> handled) {
        window->postEvent(event, std::move(handled));
      });
  CrashRecovery crashes;
  instance.listen([&window] { window->bringToFront(); });
  const int exitCode = window->run({
      .message = [&bridge](std::string_view message) { bridge.receive(message); },
      .documentCommitted = [&bridge] { bridge.documentChanged(); },
      .closing =
          [&window](std::function<void()> close) {
            window->evaluate(kClosingScript, std::move(close));
          },
      .pageCrashed = [&](const PageCrash& crash) { recoverFromCrash(*window, crashes, crash); },
      // Answers that arrive while the page's storage is written have nowhere to go, and a later
      // start waits until this process has ended.
      .closed =
          [&bridge, &instance] {
            bridge.viewGone();
            instance.stopListening();
          },
  });
  std::fflush(nullptr);
  std::_Exit(exitCode);
}

}  // namespace
}  // namespace voltwise::host

int main(int argc, char** argv) {
  using namespace voltwise::host;
  const StartOptions options = startOptions(argc, argv);
  const Result<SingleInstance::Claimed> claim = SingleInstance::claim(
      options.afterRestart ? SingleInstance::Start::afterRestart : SingleInstance::Start::ordinary,
      kStartPatience);
  if (!claim.ok()) fatalError("another copy of the app may be running: " + claim.error());
  if (std::holds_alternative<SingleInstance::ShownElsewhere>(claim.value())) return EXIT_SUCCESS;
  runApp(options, *std::get<std::unique_ptr<SingleInstance>>(claim.value()));
}
