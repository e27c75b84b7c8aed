#include "common/text_file.posix.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "common/system_error.h"

namespace voltwise::host {

namespace {

// Writes all of `content` to the open file `fd` and closes it.
Result<void> writeAndClose(int fd, std::string_view content) {
  Result<void> written;
  while (!content.empty()) {
    const ssize_t n = ::write(fd, content.data(), content.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      written = systemFailure(errno);
      break;
    }
    content.remove_prefix(static_cast<std::size_t>(n));
  }
  // close() can report a failed delayed write (e.g. a full disk on a network file system).
  if (::close(fd) != 0 && written.ok() && errno != EINTR) written = systemFailure(errno);
  return written;
}

}  // namespace

Result<void> write_text_file(const std::string& path, std::string_view content) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return systemFailure(errno);
  return writeAndClose(fd, content);
}

Result<void> write_new_text_file(int folderFd, const char* name, std::string_view content) {
  const int fd =
      ::openat(folderFd, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return systemFailure(errno);
  return writeAndClose(fd, content);
}

}  // namespace voltwise::host
