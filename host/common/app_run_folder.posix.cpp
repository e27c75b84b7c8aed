#include "common/app_run_folder.posix.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>

#include "common/system_error.h"

namespace voltwise::host {

namespace fs = std::filesystem;

namespace {

struct Base {
  fs::path path;
  FolderUse use;  // a cache folder may not exist yet; the runtime folder is the session's own
};

std::optional<fs::path> absoluteFromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  // Relative values are invalid by the XDG rules and are ignored.
  if (!value || value[0] != '/') return std::nullopt;
  return fs::path(value);
}

std::optional<Base> baseFolder() {
  if (auto runtime = absoluteFromEnvironment("XDG_RUNTIME_DIR"))
    return Base{*runtime, FolderUse::existing};
  if (auto cache = absoluteFromEnvironment("XDG_CACHE_HOME"))
    return Base{*cache, FolderUse::existingOrNew};
  if (auto home = absoluteFromEnvironment("HOME"))
    return Base{*home / ".cache", FolderUse::existingOrNew};
  const passwd* user = ::getpwuid(::geteuid());
  if (user && user->pw_dir && user->pw_dir[0] == '/')
    return Base{fs::path(user->pw_dir) / ".cache", FolderUse::existingOrNew};
  return std::nullopt;
}

}  // namespace

Result<FileDescriptor> openOwnFolder(int parentFd, const fs::path& name, const fs::path& shownPath,
                                     FolderUse use) {
  if (use != FolderUse::existing && ::mkdirat(parentFd, name.c_str(), 0700) != 0 &&
      errno != EEXIST) {
    return systemFailure(errno);
  }
  FileDescriptor folder(
      ::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat info {};
  if (!folder.isOpen()) {
    const int error = errno;
    // The open already refused; this only words the refusal of a link (ENOTDIR or ELOOP).
    if (::fstatat(parentFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(info.st_mode)) {
      return Failure{Failure::refused, shownPath.string() + " is a link, not a folder"};
    }
    return systemFailure(error);
  }
  if (::fstat(folder.get(), &info) != 0) return systemFailure(errno);
  if (info.st_uid != ::geteuid())
    return Failure{Failure::refused, shownPath.string() + " belongs to another user"};
  // Kept from an earlier run, or made under another umask: others could have renamed, swapped
  // or planted what is inside it.
  if (use == FolderUse::appsOwn && (info.st_mode & 077) != 0 && ::fchmod(folder.get(), 0700) != 0)
    return systemFailure(errno,
                         shownPath.string() + " is open to other users and cannot be made private");
  return folder;
}

Result<AppRunFolder> openAppRunFolder() {
  const std::optional<Base> base = baseFolder();
  if (!base) return Failure{Failure::failed, "no runtime, cache or home folder is known"};
  Result<FileDescriptor> baseFd = openOwnFolder(AT_FDCWD, base->path, base->path, base->use);
  if (!baseFd.ok()) return baseFd.failure();
  const fs::path path = base->path / "voltwise";
  Result<FileDescriptor> appFd =
      openOwnFolder(baseFd.value().get(), "voltwise", path, FolderUse::appsOwn);
  if (!appFd.ok()) return appFd.failure();
  return AppRunFolder{path, std::move(appFd).value()};
}

}  // namespace voltwise::host
