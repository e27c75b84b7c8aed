#include "common/testing/test_folders.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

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

void PrivateFoldersTest::SetUp() {
  tempDir_ = makeTempDir();
  setEnv("TMPDIR", tempDir_.string());
  fs::create_directory(runtimeDir());
  fs::permissions(runtimeDir(), fs::perms::owner_all);
  setEnv("XDG_RUNTIME_DIR", runtimeDir().string());
}

void PrivateFoldersTest::TearDown() {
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

void PrivateFoldersTest::setEnv(const char* name, const std::string& value) {
  saveEnv(name);
  ::setenv(name, value.c_str(), 1);
}

void PrivateFoldersTest::unsetEnv(const char* name) {
  saveEnv(name);
  ::unsetenv(name);
}

void PrivateFoldersTest::saveEnv(const char* name) {
  const char* old = std::getenv(name);
  savedEnv_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
}

}  // namespace voltwise::host::testing
