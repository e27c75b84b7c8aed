#include "updater/package_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <utility>

#include "common/system_error.h"

namespace voltwise::host {

Result<PackageFile> PackageFile::create() {
  const char* folder = std::getenv("TMPDIR");
  std::string path = std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") +
                     "/voltwise-package-XXXXXX";
  const int fd = mkostemp(path.data(), O_CLOEXEC);  // mode 0600
  if (fd < 0) return systemFailure(errno, "the update cannot be downloaded");
  unlink(path.c_str());
  return PackageFile(fd);
}

PackageFile::PackageFile(PackageFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

PackageFile::~PackageFile() {
  if (fd_ >= 0) close(fd_);
}

}  // namespace voltwise::host
