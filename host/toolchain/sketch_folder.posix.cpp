#include "toolchain/sketch_folder.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "common/app_run_folder.posix.h"
#include "common/system_error.h"
#include "common/text_file.posix.h"

namespace voltwise::host {

namespace fs = std::filesystem;

struct SketchFolder::Place {
  explicit Place(fs::path run) : runFolder(std::move(run)), path(runFolder / kName) {}
  Place(const Place&) = delete;
  Place& operator=(const Place&) = delete;
  ~Place() {
    sketchFd.reset();
    // The folder is private, so nobody can swap what is inside it while it is removed.
    std::error_code ignored;
    fs::remove_all(runFolder, ignored);
  }

  fs::path runFolder;  // removed with everything in it at the end
  std::string path;
  FileDescriptor sketchFd;
};

namespace {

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

Result<SketchFolder> SketchFolder::create() {
  const Result<AppRunFolder> appFolder = openAppRunFolder();
  if (!appFolder.ok()) return appFolder.failure();
  const int app = appFolder.value().fd.get();

  // A fresh name nobody could have planted anything under; a clash only means "pick another".
  std::string runName;
  for (int attempt = 0;; ++attempt) {
    runName = randomRunName();
    if (runName.empty()) return systemFailure(errno);
    if (::mkdirat(app, runName.c_str(), 0700) == 0) break;
    if (errno != EEXIST || attempt == 9) return systemFailure(errno);
  }
  const fs::path runFolder = appFolder.value().path / runName;
  Result<FileDescriptor> runFd = openOwnFolder(app, runName, runFolder, FolderUse::appsOwn);
  if (!runFd.ok()) {
    ::unlinkat(app, runName.c_str(), AT_REMOVEDIR);
    return runFd.failure();
  }
  // From here on the run folder is ours alone and the place removes it.
  auto place = std::make_unique<Place>(runFolder);
  Result<FileDescriptor> sketchFd =
      openOwnFolder(runFd.value().get(), std::string(kName), runFolder / kName, FolderUse::appsOwn);
  if (!sketchFd.ok()) return sketchFd.failure();
  place->sketchFd = std::move(sketchFd).value();
  return SketchFolder(std::move(place));
}

SketchFolder::SketchFolder(std::unique_ptr<Place> place) : place_(std::move(place)) {}
SketchFolder::SketchFolder(SketchFolder&& other) noexcept = default;
SketchFolder::~SketchFolder() = default;

const std::string& SketchFolder::path() const {
  return place_->path;
}

Result<void> SketchFolder::write_sketch(std::string_view code) const {
  const std::string fileName = std::string(kName) + ".ino";
  return write_new_text_file(place_->sketchFd.get(), fileName.c_str(), code);
}

}  // namespace voltwise::host
