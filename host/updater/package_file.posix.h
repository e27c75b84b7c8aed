// How the downloaded package is held on POSIX: a descriptor of a file that has no name.
#pragma once

#include "updater/package_file.h"

namespace voltwise::host {

struct PackageFile::Native {
  explicit Native(int descriptor) : fd(descriptor) {}
  Native(const Native&) = delete;
  Native& operator=(const Native&) = delete;
  ~Native();

  int fd;
};

}  // namespace voltwise::host
