// Test fixture for code that runs arduino-cli: names tools/fake-arduino-cli as the tool outright
// (VOLTWISE_ARDUINO_CLI, so a real one installed on the machine never answers instead), or leaves
// no tool to find; gives the test private runtime and temporary folders (so sketch folders are
// made inside the test's own), a command log and a log of the sketches the tool was given, and
// restores the environment afterwards.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace voltwise::host::testing {

using CommandLine = std::vector<std::string>;

class FakeArduinoCliTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // JSON scenario text for the fake (see the fake's own help).
  void setScenario(const std::string& scenarioJson);
  // Runs `program` as arduino-cli instead of the fake.
  void useTool(const std::filesystem::path& program);
  // Leaves no arduino-cli to find: the bare name, looked up on a PATH that holds none.
  void removeTool();
  // The command lines the fake received, in order.
  std::vector<CommandLine> commandLines() const;
  // The sketch file the last compile or upload was given (the host removes its own copy).
  std::string lastSketch() const;
  // $XDG_RUNTIME_DIR during the test.
  std::filesystem::path runtimeDir() const { return tempDir_ / "runtime"; }

  const std::filesystem::path& tempDir() const { return tempDir_; }
  // tools/fake-arduino-cli/arduino-cli
  static std::filesystem::path fakeTool();
  // Set or unset an environment variable until the test ends.
  void setEnv(const char* name, const std::string& value);
  void unsetEnv(const char* name);

 private:
  void saveEnv(const char* name);

  std::filesystem::path tempDir_;
  std::vector<std::pair<std::string, std::optional<std::string>>> savedEnv_;
};

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

std::string readFile(const std::filesystem::path& path);

// Polls `condition` until it holds (true) or the deadline passes (false): for waiting on another
// process, which has no way to tell us.
bool waitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds deadline = std::chrono::seconds(30));

// Fails the test unless the process whose id `pidFile` holds stops running (it may linger briefly
// as a zombie of init).
void expectProcessEnded(const std::filesystem::path& pidFile);

}  // namespace voltwise::host::testing
