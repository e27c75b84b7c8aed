#include "updater/per_user_install.linux.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <tuple>

#include "common/file_descriptor.posix.h"
#include "common/system_error.h"
#include "common/text_file.h"
#include "updater/package_file.posix.h"

namespace voltwise::host {

namespace fs = std::filesystem;

namespace {

struct ReaderDeleter {
  void operator()(archive* reader) const { archive_read_free(reader); }
};
struct WriterDeleter {
  void operator()(archive* writer) const { archive_write_free(writer); }
};

Failure unpackFailure(const std::string& why) {
  return Failure{Failure::failed, "the package cannot be unpacked: " + why};
}

// A path inside the archive that stays inside the folder it is unpacked into.
bool isPlainRelativePath(const fs::path& path) {
  if (path.empty() || path.is_absolute()) return false;
  for (const fs::path& part : path) {
    if (part == "..") return false;
  }
  return true;
}

Result<void> copyData(archive* reader, archive* writer) {
  for (;;) {
    const void* block = nullptr;
    std::size_t size = 0;
    la_int64_t offset = 0;
    const int status = archive_read_data_block(reader, &block, &size, &offset);
    if (status == ARCHIVE_EOF) return {};
    if (status != ARCHIVE_OK) return unpackFailure(archive_error_string(reader));
    if (archive_write_data_block(writer, block, size, offset) != ARCHIVE_OK)
      return unpackFailure(archive_error_string(writer));
  }
}

// The archive holds the install folder's contents: folders and regular files only, so nothing
// in it can point or lead outside `into`.
Result<void> unpack(int fd, const fs::path& into) {
  const std::unique_ptr<archive, ReaderDeleter> reader(archive_read_new());
  const std::unique_ptr<archive, WriterDeleter> writer(archive_write_disk_new());
  archive_read_support_filter_gzip(reader.get());
  archive_read_support_format_tar(reader.get());
  archive_write_disk_set_options(writer.get(),
                                 ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_NODOTDOT);
  if (lseek(fd, 0, SEEK_SET) < 0) return systemFailure(errno, "the package cannot be unpacked");
  if (archive_read_open_fd(reader.get(), fd, 1 << 16) != ARCHIVE_OK)
    return unpackFailure(archive_error_string(reader.get()));
  for (;;) {
    archive_entry* entry = nullptr;
    const int status = archive_read_next_header(reader.get(), &entry);
    if (status == ARCHIVE_EOF) break;
    if (status != ARCHIVE_OK) return unpackFailure(archive_error_string(reader.get()));
    const fs::path name = fs::path(archive_entry_pathname(entry)).lexically_normal();
    const mode_t type = archive_entry_filetype(entry);
    if ((type != AE_IFREG && type != AE_IFDIR) || archive_entry_hardlink(entry) != nullptr ||
        !isPlainRelativePath(name)) {
      return unpackFailure("it holds \"" + std::string(archive_entry_pathname(entry)) +
                           "\", which is not a plain file or folder");
    }
    if (name == ".") continue;
    archive_entry_set_pathname(entry, (into / name).c_str());
    archive_entry_set_perm(entry, archive_entry_perm(entry) & 0755);
    if (archive_write_header(writer.get(), entry) != ARCHIVE_OK)
      return unpackFailure(archive_error_string(writer.get()));
    if (Result<void> copied = copyData(reader.get(), writer.get()); !copied.ok()) return copied;
    if (archive_write_finish_entry(writer.get()) != ARCHIVE_OK)
      return unpackFailure(archive_error_string(writer.get()));
  }
  if (archive_write_close(writer.get()) != ARCHIVE_OK)
    return unpackFailure(archive_error_string(writer.get()));
  return {};
}

// Opens the lock file (made when missing) and takes its exclusive lock, held until the descriptor
// closes: waiting for it when `wait`, else giving up at once when another copy holds it. Not
// open when the lock was not taken (errno tells why).
FileDescriptor lockInstall(const fs::path& file, bool wait) {
  FileDescriptor fd(::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd.isOpen()) return fd;
  int status = 0;
  do {
    status = ::flock(fd.get(), LOCK_EX | (wait ? 0 : LOCK_NB));
  } while (status != 0 && errno == EINTR);
  if (status != 0) {
    const int error = errno;
    fd.reset();
    errno = error;
  }
  return fd;
}

// Writes a file's or folder's data and entries to disk.
Result<void> flush(const fs::path& path) {
  const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.isOpen() || ::fsync(fd.get()) != 0)
    return systemFailure(errno, "the update cannot be written to disk (" + path.string() + ")");
  return {};
}

// Flushes every file and folder in `folder`, and the folder itself.
Result<void> flushAll(const fs::path& folder) {
  std::error_code error;
  for (fs::recursive_directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    if (Result<void> flushed = flush(entry->path()); !flushed.ok()) return flushed;
  }
  if (error) return systemFailure(error.value(), "the update cannot be written to disk");
  return flush(folder);
}

void removeFolder(const fs::path& folder) {
  std::error_code ignored;  // what cannot be removed now is tried again on the next start
  fs::remove_all(folder, ignored);
}

}  // namespace

PerUserInstall::PerUserInstall(fs::path executable)
    : folder_(executable.parent_path()), executableName_(executable.filename()) {}

fs::path PerUserInstall::workFolder() const {
  return folder_.parent_path() / ("." + folder_.filename().string() + ".update");
}

fs::path PerUserInstall::lockFile() const {
  return folder_.parent_path() / ("." + folder_.filename().string() + ".lock");
}

Result<void> PerUserInstall::mayUpdate() const {
  struct stat folder {};
  struct stat marker {};
  const uid_t user = ::geteuid();
  if (::lstat(folder_.c_str(), &folder) == 0 && S_ISDIR(folder.st_mode) && folder.st_uid == user &&
      ::lstat((folder_ / kMarker).c_str(), &marker) == 0 && S_ISREG(marker.st_mode) &&
      marker.st_uid == user) {
    return {};
  }
  return managedElsewhere(folder_);
}

void PerUserInstall::removeReplacedVersion() {
  if (!mayUpdate().ok()) return;
  // While another copy installs, it holds the lock and its work folder stays.
  if (const FileDescriptor lock = lockInstall(lockFile(), false); lock.isOpen())
    removeFolder(workFolder());
}

Result<void> PerUserInstall::install(PackageFile& package) {
  struct stat current;
  if (stat(folder_.c_str(), &current) != 0)
    return systemFailure(errno, "the installed app cannot be found");
  if (Result<void> allowed = mayUpdate(); !allowed.ok()) return allowed;
  const FileDescriptor lock = lockInstall(lockFile(), true);
  if (!lock.isOpen()) return systemFailure(errno, "the update cannot be started");
  // The previous update's old version, when the app that replaced it never got to remove it.
  const fs::path work = workFolder();
  removeFolder(work);
  if (mkdir(work.c_str(), 0700) != 0) return systemFailure(errno, "the update cannot be unpacked");
  const fs::path fresh = work / "app";
  Result<void> done;
  if (mkdir(fresh.c_str(), current.st_mode & 07777) != 0) {
    done = systemFailure(errno, "the update cannot be unpacked");
  } else {
    done = unpack(package.native().fd, fresh);
  }
  if (done.ok() && access((fresh / executableName_).c_str(), X_OK) != 0) {
    done = Failure{Failure::failed, "the package holds no program named " + executableName_};
  }
  if (done.ok()) {
    if (Result<void> marked = write_text_file(
            fresh / kMarker, "Installed for this user by the app itself, which updates it.\n");
        !marked.ok())
      done = Failure{Failure::system, "the update cannot be unpacked: " + marked.error()};
  }
  // On disk before the swap: after a power cut the install is never a folder of empty files.
  if (done.ok()) done = flushAll(fresh);
  if (done.ok()) done = flush(work);
  // One rename swaps both folders: the install is never missing and never half new.
  if (done.ok() &&
      renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, folder_.c_str(), RENAME_EXCHANGE) != 0) {
    done = systemFailure(errno, "the new version cannot be put in place");
  }
  if (!done.ok()) {
    removeFolder(work);
    return done;
  }
  // The swap itself on disk, so that the next start finds the new version (the install is
  // whole either way).
  std::ignore = flush(folder_.parent_path());
  return {};
}

std::unique_ptr<Installer> platformInstaller(const fs::path& executable) {
  return std::make_unique<PerUserInstall>(executable);
}

}  // namespace voltwise::host
