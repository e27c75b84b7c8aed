// The downloaded package: a private temporary file. It is removed from its folder the moment it
// is created, so no other program can find it, change it or swap it between the signature check
// and the install; the app reads it through its descriptor, and it is gone when that is closed.
#pragma once

#include "common/result.h"

namespace voltwise::host {

class PackageFile {
 public:
  // In $TMPDIR, else /tmp.
  static Result<PackageFile> create();
  PackageFile(PackageFile&& other) noexcept;
  PackageFile& operator=(PackageFile&&) = delete;
  ~PackageFile();

  int descriptor() const { return fd_; }

 private:
  explicit PackageFile(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace voltwise::host
