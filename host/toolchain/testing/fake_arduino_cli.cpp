/*
 * Points the code under test at the fake arduino-cli through environment variables and reads back
 * what the fake wrote. SetUp() names the tool and two log files in the test's temporary folder;
 * the fake writes one JSON value per line to them, and commandLines() and lastSketch() parse those
 * lines after a run.
 */
#include "toolchain/testing/fake_arduino_cli.h"

#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#endif

namespace voltwise::host::testing {

namespace fs = std::filesystem;

fs::path FakeArduinoCliTest::fakeTool() {
#ifdef _WIN32
  return fs::path(VOLTWISE_FAKE_ARDUINO_CLI_DIR) / "arduino-cli.exe";
#else
  return fs::path(VOLTWISE_FAKE_ARDUINO_CLI_DIR) / "arduino-cli";
#endif
}

void expectProcessEnded(const fs::path& pidFile) {
  const std::string pid = readFile(pidFile);
  ASSERT_FALSE(pid.empty()) << "no process id in " << pidFile;
#ifdef _WIN32
  const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(std::stoul(pid)));
  if (!process) return;  // gone already
  // Waits up to 30 s, and the handle turns signalled when the process ends.
  EXPECT_EQ(WaitForSingleObject(process, 30'000), WAIT_OBJECT_0)
      << "process " << pid << " outlived the run";
  CloseHandle(process);
#else
  EXPECT_TRUE(waitUntil([&] {
    const std::string stat = readFile("/proc/" + pid + "/stat");
    // The state letter follows the name in parentheses, so ") Z" marks a zombie, which counts as
    // ended. An empty read means the entry is gone.
    return stat.empty() || stat.find(") Z") != std::string::npos;
  })) << "process "
      << pid << " outlived the run";
#endif
}

void FakeArduinoCliTest::SetUp() {
  // Has to come first: the paths below lie in the folder it sets up.
  PrivateFoldersTest::SetUp();
  useTool(fakeTool());
  setEnv("FAKE_ARDUINO_CLI_LOG", (tempDir() / "commands.log").string());
  setEnv("FAKE_ARDUINO_CLI_SKETCHES", (tempDir() / "sketches.log").string());
  setEnv("FAKE_ARDUINO_CLI_SCENARIO", "");
}

void FakeArduinoCliTest::setScenario(const std::string& scenarioJson) {
  setEnv("FAKE_ARDUINO_CLI_SCENARIO", scenarioJson);
}

void FakeArduinoCliTest::useTool(const fs::path& program) {
  setEnv("VOLTWISE_ARDUINO_CLI", program.string());
}

void FakeArduinoCliTest::removeTool() {
  const fs::path empty = tempDir() / "empty-bin";
  fs::create_directories(empty);
  // An empty value would let the locator pick a tool beside the executable; the bare name leaves
  // only the PATH search.
  setEnv("VOLTWISE_ARDUINO_CLI", "arduino-cli");
  setEnv("PATH", empty.string());
}

std::vector<CommandLine> FakeArduinoCliTest::commandLines() const {
  std::vector<CommandLine> lines;
  // Without a log file the loop does not run and the result is empty.
  std::ifstream log(tempDir() / "commands.log");
  for (std::string line; std::getline(log, line);) {
    lines.push_back(nlohmann::json::parse(line).get<CommandLine>());
  }
  return lines;
}

std::string FakeArduinoCliTest::lastSketch() const {
  std::ifstream log(tempDir() / "sketches.log");
  std::string line;
  for (std::string next; std::getline(log, next);) line = std::move(next);
  return line.empty() ? std::string() : nlohmann::json::parse(line).at("sketch").get<std::string>();
}

}  // namespace voltwise::host::testing
