#include "toolchain/sketch_folder.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "toolchain/system_error.h"
#include "toolchain/text_file.h"

namespace voltwise::host {

namespace {

namespace fs = std::filesystem;

struct Base {
  fs::path path;
  bool mayCreate;  // a cache folder may not exist yet; the runtime folder is the session's own
};

std::optional<fs::path> absoluteFromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  // Relative values are invalid by the XDG rules and are ignored.
  if (!value || value[0] != '/') return std::nullopt;
  return fs::path(value);
}

std::optional<Base> baseFolder() {
  if (auto runtime = absoluteFromEnvironment("XDG_RUNTIME_DIR")) return Base{*runtime, false};
  if (auto cache = absoluteFromEnvironment("XDG_CACHE_HOME")) return Base{*cache, true};
  if (auto home = absoluteFromEnvironment("HOME")) return Base{*home / ".cache", true};
  const passwd* user = ::getpwuid(::geteuid());
  if (user && user->pw_dir && user->pw_dir[0] == '/')
    return Base{fs::path(user->pw_dir) / ".cache", true};
  return std::nullopt;
}

// Opens the folder `name` inside `parentFd` (an absolute `name` ignores it) without following a
// link, after creating it (mode 0700) when `create` says so; it must belong to this user.
std::variant<FileDescriptor, std::string> openOwnFolder(int parentFd, const fs::path& name,
                                                        const fs::path& shownPath, bool create) {
  if (create && ::mkdirat(parentFd, name.c_str(), 0700) != 0 && errno != EEXIST) {
    return systemErrorText(errno);
  }
  FileDescriptor folder(
      ::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat info {};
  if (!folder.isOpen()) {
    const int error = errno;
    // The open already refused; this only words the refusal of a link (ENOTDIR or ELOOP).
    if (::fstatat(parentFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(info.st_mode)) {
      return shownPath.string() + " is a link, not a folder";
    }
    return systemErrorText(error);
  }
  if (::fstat(folder.get(), &info) != 0) return systemErrorText(errno);
  if (info.st_uid != ::geteuid()) return shownPath.string() + " belongs to another user";
  return folder;
}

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
  const std::optional<Base> base = baseFolder();
  if (!base) return std::string("no runtime, cache or home folder is known");
  auto baseFd = openOwnFolder(AT_FDCWD, base->path, base->path, base->mayCreate);
  if (auto* failure = std::get_if<std::string>(&baseFd)) return std::move(*failure);

  const fs::path appFolder = base->path / "voltwise";
  auto appFd = openOwnFolder(std::get<FileDescriptor>(baseFd).get(), "voltwise", appFolder, true);
  if (auto* failure = std::get_if<std::string>(&appFd)) return std::move(*failure);
  const int app = std::get<FileDescriptor>(appFd).get();

  // A fresh name nobody could have planted anything under; a clash only means "pick another".
  std::string runName;
  for (int attempt = 0;; ++attempt) {
    runName = randomRunName();
    if (runName.empty()) return systemErrorText(errno);
    if (::mkdirat(app, runName.c_str(), 0700) == 0) break;
    if (errno != EEXIST || attempt == 9) return systemErrorText(errno);
  }
  const fs::path runFolder = appFolder / runName;
  auto runFd = openOwnFolder(app, runName, runFolder, false);
  if (auto* failure = std::get_if<std::string>(&runFd)) {
    ::unlinkat(app, runName.c_str(), AT_REMOVEDIR);
    return std::move(*failure);
  }
  // From here on the run folder is ours alone and the destructor removes it.
  SketchFolder folder(runFolder.string(), FileDescriptor());
  auto sketchFd = openOwnFolder(std::get<FileDescriptor>(runFd).get(), std::string(kName),
                                runFolder / kName, true);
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
