// The app as far as an update goes, for the update's end-to-end test under Wine
// (packaging/windows/installer.test.py), installed as voltwise.exe beside a version.txt that names
// its version. Each start writes what it does as a JSON line to the file VOLTWISE_TEST_LOG names,
// checks the update host the tests started (VOLTWISE_TEST_UPDATE_HOST, VOLTWISE_TEST_UPDATE_KEY)
// as the app's page does on start (which removes what the update before left), and installs an
// offered update: the installer is started to wait for this process, which then ends as the app
// does when the page asks for the restart. VOLTWISE_TEST_TEMP, when set, becomes the temporary
// folder of this process and of what it starts (Wine takes TMP from its prefix, not from the
// environment it is started with).
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "common/wide_text.windows.h"
#include "toolchain/command_line.windows.h"
#include "updater/installer.h"
#include "updater/updater.h"

namespace {

namespace fs = std::filesystem;
using voltwise::host::narrow;

std::string environment(const wchar_t* name) {
  const wchar_t* value = _wgetenv(name);
  return value != nullptr ? narrow(value) : std::string();
}

void log(nlohmann::json line) {
  line["pid"] = GetCurrentProcessId();
  std::ofstream(fs::path(voltwise::host::widen(environment(L"VOLTWISE_TEST_LOG"))),
                std::ios::binary | std::ios::app)
      << line.dump() << '\n';
}

}  // namespace

int wmain() {
  using namespace voltwise::host;
  if (const wchar_t* temp = _wgetenv(L"VOLTWISE_TEST_TEMP")) {
    SetEnvironmentVariableW(L"TMP", temp);
    SetEnvironmentVariableW(L"TEMP", temp);
  }
  const fs::path executable = own_executable();
  std::ifstream versionFile(executable.parent_path() / L"version.txt");
  const std::string version{std::istreambuf_iterator<char>(versionFile), {}};
  log({{"event", "started"}, {"version", version}});

  UpdaterSettings settings;
  settings.endpoint = environment(L"VOLTWISE_TEST_UPDATE_HOST") + "/downloads/latest.json";
  settings.publicKey = environment(L"VOLTWISE_TEST_UPDATE_KEY");
  settings.currentVersion = version;
  settings.allowLoopbackHttp = true;
  const std::unique_ptr<Installer> installer = platformInstaller(executable);
  Updater updater(settings, *installer);
  const auto offer = updater.check();
  if (!offer.ok()) {
    log({{"event", "check failed"}, {"error", offer.error()}});
    return 1;
  }
  if (!offer.value()) {
    log({{"event", "up to date"}});
    return 0;
  }
  const Result<void> installed = updater.downloadAndInstall(*offer.value());
  log(installed.ok() ? nlohmann::json{{"event", "installing"},
                                      {"version", offer.value()->manifest.versionText}}
                     : nlohmann::json{{"event", "install failed"}, {"error", installed.error()}});
  return installed.ok() ? 0 : 1;
}
