#include "toolchain/sketch_folder.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "common/app_run_folder.posix.h"
#include "common/system_error.h"
#include "common/text_file.h"

namespace voltwise::host {

namespace {

namespace fs = std::filesystem;

// "run-" and 16 random hexadecimal digits; empty when the system gives no random bytes.
std::string randomRunName() {
  unsigned char bytes[8];
  if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) return {};
  std::string name = "run-";
  for (unsigned char byte : bytes) {
    name += "0123456789abcdef"[byte >> 4];
    name += "0123456789abcdef"[byte & 15];
  }
  return name;
}

}  // namespace

std::variant<SketchFolder, std::string> SketchFolder::create() {
  auto appFolder = openAppRunFolder();
  if (auto* failure = std::get_if<std::string>(&appFolder)) return std::move(*failure);
  const int app = std::get<AppRunFolder>(appFolder).fd.get();

  // A fresh name nobody could have planted anything under; a clash only means "pick another".
  std::string runName;
  for (int attempt = 0;; ++attempt) {
    runName = randomRunName();
    if (runName.empty()) return systemErrorText(errno);
    if (::mkdirat(app, runName.c_str(), 0700) == 0) break;
    if (errno != EEXIST || attempt == 9) return systemErrorText(errno);
  }
  const fs::path runFolder = std::get<AppRunFolder>(appFolder).path / runName;
  auto runFd = openOwnFolder(app, runName, runFolder, FolderUse::appsOwn);
  if (auto* failure = std::get_if<std::string>(&runFd)) {
    ::unlinkat(app, runName.c_str(), AT_REMOVEDIR);
    return std::move(*failure);
  }
  // From here on the run folder is ours alone and the destructor removes it.
  SketchFolder folder(runFolder.string(), FileDescriptor());
  auto sketchFd = openOwnFolder(std::get<FileDescriptor>(runFd).get(), std::string(kName),
                                runFolder / kName, FolderUse::appsOwn);
  if (auto* failure = std::get_if<std::string>(&sketchFd)) return std::move(*failure);
  folder.sketchFd_ = std::get<FileDescriptor>(std::move(sketchFd));
  return folder;
}

SketchFolder::SketchFolder(std::string runFolder, FileDescriptor sketchFd)
    : runFolder_(std::move(runFolder)),
      path_(runFolder_ + "/" + std::string(kName)),
      sketchFd_(std::move(sketchFd)) {}

SketchFolder::SketchFolder(SketchFolder&& other) noexcept
    : runFolder_(std::exchange(other.runFolder_, {})),
      path_(std::move(other.path_)),
      sketchFd_(std::move(other.sketchFd_)) {}

SketchFolder::~SketchFolder() {
  sketchFd_.reset();
  if (runFolder_.empty()) return;
  // The folder is private, so nobody can swap what is inside it while it is removed.
  std::error_code ignored;
  fs::remove_all(runFolder_, ignored);
}

std::error_code SketchFolder::write_sketch(std::string_view code) const {
  const std::string fileName = std::string(kName) + ".ino";
  return write_new_text_file(sketchFd_.get(), fileName.c_str(), code);
}

}  // namespace voltwise::host
