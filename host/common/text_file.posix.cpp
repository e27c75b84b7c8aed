#include "common/text_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace voltwise::host {

namespace {

std::error_code lastError() {
  return {errno, std::system_category()};
}

// Writes all of `content` to the open file `fd` and closes it.
std::error_code writeAndClose(int fd, std::string_view content) {
  std::error_code error;
  while (!content.empty()) {
    const ssize_t n = ::write(fd, content.data(), content.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      error = lastError();
      break;
    }
    content.remove_prefix(static_cast<std::size_t>(n));
  }
  // close() can report a failed delayed write (e.g. a full disk on a network file system).
  if (::close(fd) != 0 && !error && errno != EINTR) error = lastError();
  return error;
}

}  // namespace

std::error_code write_text_file(const std::string& path, std::string_view content) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return lastError();
  return writeAndClose(fd, content);
}

std::error_code write_new_text_file(int folderFd, const char* name, std::string_view content) {
  const int fd =
      ::openat(folderFd, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return lastError();
  return writeAndClose(fd, content);
}

}  // namespace voltwise::host
