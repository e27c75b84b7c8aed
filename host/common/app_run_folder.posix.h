// The app's per-user run folder for the POSIX backends: ⟨base⟩/voltwise, where the base is
// $XDG_RUNTIME_DIR, else $XDG_CACHE_HOME, else ~/.cache. It is kept between runs and holds what
// lives only while the app runs (the sketch folders of runs, the lock of the one running copy).
// Another local user can neither predict nor plant anything in it: every folder on the way is
// opened relative to its parent without following links and must belong to this user, and the app's
// own folders are this user's alone (mode 0700).
#pragma once

#include <filesystem>

#include "common/file_descriptor.posix.h"
#include "common/result.h"

namespace voltwise::host {

enum class FolderUse {
  existing,       // must be there already; used as it is (the session's runtime folder)
  existingOrNew,  // made (mode 0700) when missing; used as it is (the user's cache folder)
  appsOwn,        // made when missing; kept to this user alone: one open to others is tightened
};

// Opens the folder `name` inside `parentFd` (an absolute `name` ignores it) as `use` says. It
// must be a folder, not a link, and belong to this user. Failure: the reason, naming `shownPath`.
Result<FileDescriptor> openOwnFolder(int parentFd, const std::filesystem::path& name,
                                     const std::filesystem::path& shownPath, FolderUse use);

struct AppRunFolder {
  std::filesystem::path path;
  FileDescriptor fd;
};

// Opens (and makes when missing) the app's run folder.
Result<AppRunFolder> openAppRunFolder();

}  // namespace voltwise::host
