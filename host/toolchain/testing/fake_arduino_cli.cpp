#include "toolchain/testing/fake_arduino_cli.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace voltwise::host::testing {

namespace fs = std::filesystem;

namespace {

fs::path makeTempDir() {
  const char* tmpdir = std::getenv("TMPDIR");
  std::string pattern =
      (tmpdir && *tmpdir ? std::string(tmpdir) : "/tmp") + "/voltwise-test-XXXXXX";
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

}  // namespace

TempDir::TempDir() : path_(makeTempDir()) {}

TempDir::~TempDir() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds deadline) {
  const auto giveUp = std::chrono::steady_clock::now() + deadline;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > giveUp) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

fs::path FakeArduinoCliTest::fakeTool() {
  return fs::path(VOLTWISE_FAKE_ARDUINO_CLI_DIR) / "arduino-cli";
}

void expectProcessEnded(const fs::path& pidFile) {
  const std::string pid = readFile(pidFile);
  ASSERT_FALSE(pid.empty()) << "no process id in " << pidFile;
  EXPECT_TRUE(waitUntil([&] {
    const std::string stat = readFile("/proc/" + pid + "/stat");
    return stat.empty() || stat.find(") Z") != std::string::npos;
  })) << "process "
      << pid << " outlived the run";
}

void FakeArduinoCliTest::SetUp() {
  tempDir_ = makeTempDir();
  useTool(fakeTool());
  setEnv("TMPDIR", tempDir_.string());
  fs::create_directory(runtimeDir());
  fs::permissions(runtimeDir(), fs::perms::owner_all);
  setEnv("XDG_RUNTIME_DIR", runtimeDir().string());
  setEnv("FAKE_ARDUINO_CLI_LOG", (tempDir_ / "commands.log").string());
  setEnv("FAKE_ARDUINO_CLI_SKETCHES", (tempDir_ / "sketches.log").string());
  setEnv("FAKE_ARDUINO_CLI_SCENARIO", "");
}

void FakeArduinoCliTest::TearDown() {
  for (auto it = savedEnv_.rbegin(); it != savedEnv_.rend(); ++it) {
    if (it->second) {
      ::setenv(it->first.c_str(), it->second->c_str(), 1);
    } else {
      ::unsetenv(it->first.c_str());
    }
  }
  savedEnv_.clear();
  if (!tempDir_.empty()) {
    std::error_code ignored;
    fs::remove_all(tempDir_, ignored);
  }
}

void FakeArduinoCliTest::setScenario(const std::string& scenarioJson) {
  setEnv("FAKE_ARDUINO_CLI_SCENARIO", scenarioJson);
}

void FakeArduinoCliTest::useTool(const fs::path& program) {
  setEnv("VOLTWISE_ARDUINO_CLI", program.string());
}

void FakeArduinoCliTest::removeTool() {
  const fs::path empty = tempDir_ / "empty-bin";
  fs::create_directories(empty);
  setEnv("VOLTWISE_ARDUINO_CLI", "arduino-cli");
  setEnv("PATH", empty.string());
}

std::vector<CommandLine> FakeArduinoCliTest::commandLines() const {
  std::vector<CommandLine> lines;
  std::ifstream log(tempDir_ / "commands.log");
  for (std::string line; std::getline(log, line);) {
    lines.push_back(nlohmann::json::parse(line).get<CommandLine>());
  }
  return lines;
}

std::string FakeArduinoCliTest::lastSketch() const {
  std::ifstream log(tempDir_ / "sketches.log");
  std::string line;
  for (std::string next; std::getline(log, next);) line = std::move(next);
  return line.empty() ? std::string() : nlohmann::json::parse(line).at("sketch").get<std::string>();
}

void FakeArduinoCliTest::setEnv(const char* name, const std::string& value) {
  saveEnv(name);
  ::setenv(name, value.c_str(), 1);
}

void FakeArduinoCliTest::unsetEnv(const char* name) {
  saveEnv(name);
  ::unsetenv(name);
}

void FakeArduinoCliTest::saveEnv(const char* name) {
  const char* old = std::getenv(name);
  savedEnv_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
}

}  // namespace voltwise::host::testing
