/*
 * Keeps a downloaded package in a private temporary folder, first open for writing, then held
 * read-only while it is read back. create() makes the folder and the file, write() appends at the
 * handle's position, and finishWriting() exchanges the writing handle for a reading one. All of
 * them work through native_->file, so write() must come before finishWriting(): the second handle
 * has no write access. Native's destructor removes the folder unless handedOver was set.
 */
#include "updater/package_file.windows.h"

#include <windows.h>

#include <algorithm>

#include "common/system_error.h"

namespace voltwise::host {

namespace fs = std::filesystem;

namespace {

Failure lastError(std::string_view what) {
  return systemFailure(static_cast<int>(GetLastError()), what);
}

}  // namespace

PackageFile::Native::~Native() {
  // remove_all cannot delete a file that is open without delete sharing, so this handle has to
  // close first.
  file.reset();
  if (handedOver) return;
  folder.held.clear();
  std::error_code ignored;  // what cannot be removed now goes on the app's next start
  fs::remove_all(folder.path, ignored);
}

Result<PackageFile> PackageFile::create() {
  Result<HeldFolder> folder = makePrivateAppTempFolder(Native::kFolderPrefix);
  if (!folder.ok()) return folder.failure();
  auto native = std::make_unique<Native>(std::move(folder).value());
  native->path = native->folder.path / L"voltwise-setup.exe";
  // Share mode 0 keeps every other open out during the download, and CREATE_NEW fails on an
  // existing name instead of reusing that file.
  native->file.reset(CreateFileW(native->path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                 CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!native->file.isOpen()) return lastError("the update cannot be downloaded");
  return PackageFile(std::move(native));
}

PackageFile::PackageFile(std::unique_ptr<Native> native) : native_(std::move(native)) {}
PackageFile::PackageFile(PackageFile&& other) noexcept = default;
PackageFile::~PackageFile() = default;

Result<void> PackageFile::write(std::string_view bytes) {
  while (!bytes.empty()) {
    // At most 1 MiB goes into one call, so the size always fits a DWORD.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1U << 20));
    DWORD written = 0;
    if (!WriteFile(native_->file.get(), bytes.data(), chunk, &written, nullptr)) {
      return lastError("the download cannot be stored");
    }
    bytes.remove_prefix(written);
  }
  return {};
}

// Opened again read-only, sharing only reading (which starting it needs): from now on nobody can
// write, rename or remove it while it is held. It must still be the file just written.
Result<void> PackageFile::finishWriting() {
  // Taken while the writing handle is still open: volume serial number and file index identify the
  // file itself, whatever its path leads to later.
  BY_HANDLE_FILE_INFORMATION written{};
  if (!GetFileInformationByHandle(native_->file.get(), &written) ||
      !FlushFileBuffers(native_->file.get())) {
    return lastError("the download cannot be stored");
  }
  native_->file.reset();
  // Between the two handles the file is briefly unheld, hence the comparison below.
  // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself, not its target, so the attribute check can
  // see it.
  native_->file.reset(CreateFileW(native_->path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  BY_HANDLE_FILE_INFORMATION held{};
  if (!native_->file.isOpen() || !GetFileInformationByHandle(native_->file.get(), &held)) {
    return lastError("the downloaded package cannot be read");
  }
  if (held.dwVolumeSerialNumber != written.dwVolumeSerialNumber ||
      held.nFileIndexHigh != written.nFileIndexHigh ||
      held.nFileIndexLow != written.nFileIndexLow ||
      (held.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    return Failure{Failure::refused, "the downloaded package was replaced while it was stored"};
  }
  return {};
}

// May return less than `size`, at most 1 MiB per call; 0 means the end, so callers advance
// `offset` by the count.
Result<std::size_t> PackageFile::read(std::uint64_t offset, unsigned char* buffer,
                                      std::size_t size) const {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD count = 0;
  if (!ReadFile(native_->file.get(), buffer,
                static_cast<DWORD>(std::min<std::size_t>(size, 1U << 20)), &count, &at)) {
    if (GetLastError() == ERROR_HANDLE_EOF) return std::size_t{0};
    return lastError("the downloaded package cannot be read");
  }
  return static_cast<std::size_t>(count);
}

}  // namespace voltwise::host
