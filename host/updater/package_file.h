// The downloaded package: a file of the app's own that nobody else can find, change or swap
// between the signature check and the install. POSIX: a temporary file removed from its folder
// the moment it is made, read through its descriptor and gone when that is closed
// (package_file.posix.h). Windows: a file in a fresh folder only this user may enter, held open
// so that, once written, nobody can write or remove it while it is verified and started
// (package_file.windows.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "common/result.h"

namespace voltwise::host {

class PackageFile {
 public:
  // How the platform holds the file (package_file.posix.h, package_file.windows.h).
  struct Native;

  static Result<PackageFile> create();
  PackageFile(PackageFile&& other) noexcept;
  PackageFile& operator=(PackageFile&&) = delete;
  ~PackageFile();

  // Appends downloaded bytes.
  Result<void> write(std::string_view bytes);
  // The download is complete: from now on the file is only read.
  Result<void> finishWriting();
  // Up to `size` bytes from `offset` into `buffer`; 0 at the end of the file.
  Result<std::size_t> read(std::uint64_t offset, unsigned char* buffer, std::size_t size) const;

  Native& native() { return *native_; }

 private:
  explicit PackageFile(std::unique_ptr<Native> native);
  std::unique_ptr<Native> native_;
};

}  // namespace voltwise::host
