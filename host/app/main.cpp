// The voltwise executable: builds the application context, then hands over to the window.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "app/app_context.h"
#include "commands/command_worker.h"
#include "platform/desktop.h"

namespace {

constexpr std::size_t kContextThreadStack = 8 * 1024 * 1024;

// Release builds take no options and ignore every argument; the test build also accepts
// --automation, which WebKitWebDriver passes when it starts the app.
bool automationRequested([[maybe_unused]] int argc, [[maybe_unused]] char** argv) {
#ifdef VOLTWISE_TEST_BUILD
  return argc > 1 && std::string_view(argv[1]) == "--automation";
#else
  return false;
#endif
}

}  // namespace

int main(int argc, char** argv) {
  using namespace voltwise::host;
  const DesktopOptions options{.automation = automationRequested(argc, argv)};

  std::optional<AppContext> context;
  if (!runOnThreadWithStack(kContextThreadStack, [&context] { context = buildAppContext(compiledInPage()); })) {
    fatalError("cannot start the thread that prepares the application");
  }
  if (!context) fatalError("the compiled-in page has no index.html");

  CommandWorker worker;
  const int exitCode = runDesktop(*context, worker, options);
  // A run may still be going on the CommandWorker; closing the window must not wait for it.
  std::fflush(nullptr);
  std::_Exit(exitCode);
}
