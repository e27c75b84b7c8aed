/*
 * Keeps the package in a temporary file that loses its name as soon as it is created and lives on
 * through its descriptor. Writes append at the descriptor's position, reads bring their own
 * offset, and destroying the object closes the descriptor, which frees the file.
 */
#include "updater/package_file.posix.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <utility>

#include "common/system_error.h"

namespace voltwise::host {

PackageFile::Native::~Native() {
  close(fd);
}

Result<PackageFile> PackageFile::create() {
  const char* folder = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset. mkostemp replaces the X's in this string, so unlink below
  // gets the real name.
  std::string path = std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") +
                     "/voltwise-package-XXXXXX";
  const int fd = mkostemp(path.data(), O_CLOEXEC);  // mode 0600
  if (fd < 0) return systemFailure(errno, "the update cannot be downloaded");
  unlink(path.c_str());
  return PackageFile(std::make_unique<Native>(fd));
}

PackageFile::PackageFile(std::unique_ptr<Native> native) : native_(std::move(native)) {}
// Moving leaves the source's pointer null, so the descriptor is closed once.
PackageFile::PackageFile(PackageFile&& other) noexcept = default;
PackageFile::~PackageFile() = default;

Result<void> PackageFile::write(std::string_view bytes) {
  // write may take only part of the bytes; the loop goes on with the rest.
  while (!bytes.empty()) {
    const ssize_t written = ::write(native_->fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return systemFailure(errno, "the download cannot be stored");
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

// Nothing to do: the file has no name, so no one else can open it for writing.
Result<void> PackageFile::finishWriting() {
  return {};
}

Result<std::size_t> PackageFile::read(std::uint64_t offset, unsigned char* buffer,
                                      std::size_t size) const {
  for (;;) {
    // pread leaves the write position alone.
    const ssize_t count = pread(native_->fd, buffer, size, static_cast<off_t>(offset));
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return systemFailure(errno, "the downloaded package cannot be read");
    return static_cast<std::size_t>(count);
  }
}

}  // namespace voltwise::host
