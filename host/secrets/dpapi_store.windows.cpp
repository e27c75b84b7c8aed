/*
 * Keeps a secret as Base64 text that Windows data protection has sealed for the current user
 * together with 32 random bytes from a file. Keeping reads those bytes, or makes the file if there
 * is none, then seals and encodes; recovering decodes, reads the same bytes and unseals, but never
 * makes the file. The file is the only state shared between calls, so a text opens only while the
 * file it was sealed with exists. Forgetting deletes that file unless something is still kept.
 */
#include "secrets/dpapi_store.h"

#include <windows.h>
// After windows.h:
#include <bcrypt.h>
#include <dpapi.h>
#include <wincrypt.h>

#include <array>
#include <iostream>
#include <vector>

#include "common/handle.windows.h"
#include "common/system_error.h"
#include "common/wide_text.windows.h"

namespace voltwise::host {

namespace {

namespace fs = std::filesystem;

using Entropy = std::array<unsigned char, 32>;

// Wipes the entropy from memory when it goes.
struct WipedEntropy {
  Entropy bytes{};
  // SecureZeroMemory, unlike a plain memset, is not dropped by the optimiser although the bytes
  // are never read again.
  ~WipedEntropy() { SecureZeroMemory(bytes.data(), bytes.size()); }
};

// What the system's data protection hands out, wiped and freed when it goes.
struct ProtectedOutput {
  DATA_BLOB blob{};
  ~ProtectedOutput() {
    // Null when the system call failed or was never made: there is nothing to wipe or free.
    if (blob.pbData == nullptr) return;
    SecureZeroMemory(blob.pbData, blob.cbData);
    // The data protection calls allocate their output themselves and leave it to the caller to
    // release with LocalFree.
    LocalFree(blob.pbData);
  }
};

// A view that owns nothing: `bytes` must outlive it. The const_cast is there because DATA_BLOB has
// no const form; these blobs serve only as input.
DATA_BLOB blobOf(const void* bytes, std::size_t size) {
  return {static_cast<DWORD>(size), static_cast<BYTE*>(const_cast<void*>(bytes))};
}

// "the entropy file <file> <what>".
std::string aboutFile(const fs::path& file, std::string_view what) {
  return "the entropy file " + narrow(file.native()) + " " + std::string(what);
}

// Call it straight after the failing call, since any other Windows call may overwrite the last
// error.
Failure lastError(const fs::path& file, std::string_view what) {
  return systemFailure(static_cast<int>(GetLastError()), aboutFile(file, what));
}

// Reads the entropy file into `entropy` (filled in place, so that no copy is left behind): a
// plain file of exactly the entropy's size. A link is refused, never followed. False when there
// is no entropy file yet.
Result<bool> readEntropy(const fs::path& file, Entropy& entropy) {
  // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself instead of its target, so the attribute check
  // below can see that it is one.
  const Handle handle(CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!handle.isOpen()) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return false;
    return systemFailure(static_cast<int>(error), aboutFile(file, "cannot be opened"));
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(handle.get(), &info)) return lastError(file, "cannot be read");
  // Checked on the open handle, so the file examined is the file read. The high half of the size
  // matters too: a file of 4 GiB + 32 bytes has a low half of 32.
  if ((info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0 ||
      info.nFileSizeHigh != 0 || info.nFileSizeLow != entropy.size()) {
    return Failure{Failure::refused,
                   aboutFile(file, "is not a plain file with 32 bytes; it is not used")};
  }
  DWORD read = 0;
  if (!ReadFile(handle.get(), entropy.data(), entropy.size(), &read, nullptr)) {
    return lastError(file, "cannot be read");
  }
  if (read != entropy.size()) return Failure{Failure::failed, aboutFile(file, "ends too soon")};
  return true;
}

// Makes a new entropy file whole, on disk, before it appears under its name (written aside, then
// moved into place), so a second copy of the app never reads half of one; when one appeared
// meanwhile, that one is used.
Result<void> createEntropy(const fs::path& file, Entropy& entropy) {
  std::error_code ignored;  // a folder that cannot be made fails the file's creation below
  fs::create_directories(file.parent_path(), ignored);
  if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, entropy.data(), entropy.size(),
                                      BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
    return Failure{Failure::failed, "the system gives no random bytes"};
  }
  fs::path aside = file;
  aside += L".new-" + std::to_wstring(GetCurrentProcessId());
  // An earlier process with the same id may have left this file, and CREATE_NEW fails on an
  // existing one.
  DeleteFileW(aside.c_str());
  {
    // Opened without sharing, so the block must close the handle before the file can be moved.
    const Handle written(CreateFileW(aside.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                                     nullptr));
    DWORD count = 0;
    if (!written.isOpen() ||
        !WriteFile(written.get(), entropy.data(), entropy.size(), &count, nullptr) ||
        count != entropy.size() || !FlushFileBuffers(written.get())) {
      const Failure failure = lastError(aside, "cannot be written");
      DeleteFileW(aside.c_str());
      return failure;
    }
  }
  // Without MOVEFILE_REPLACE_EXISTING the move fails if the file already exists. Replacing it
  // would make every blob sealed with the other copy's entropy unreadable.
  if (MoveFileExW(aside.c_str(), file.c_str(), MOVEFILE_WRITE_THROUGH)) return {};
  // Saved first, because DeleteFileW may change the last error.
  const DWORD moveError = GetLastError();
  DeleteFileW(aside.c_str());
  if (moveError == ERROR_ALREADY_EXISTS || moveError == ERROR_FILE_EXISTS) {
    // Overwrites the random bytes made above, so both copies of the app seal with the same
    // entropy. If the file has vanished again, the move's error is reported.
    const Result<bool> found = readEntropy(file, entropy);
    if (!found.ok()) return found.failure();
    if (found.value()) return {};
  }
  return systemFailure(static_cast<int>(moveError), aboutFile(file, "cannot be written"));
}

std::string toBase64(const DATA_BLOB& blob) {
  constexpr DWORD kFlags = CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF;
  DWORD length = 0;
  // With no buffer, this only asks for the length, terminating zero included; the second call sets
  // it without the zero. For a 3-byte blob `length` is first 5, then 4.
  CryptBinaryToStringA(blob.pbData, blob.cbData, kFlags, nullptr, &length);
  std::string text(length, '\0');
  if (!CryptBinaryToStringA(blob.pbData, blob.cbData, kFlags, text.data(), &length)) return {};
  text.resize(length);  // without the terminating zero
  return text;
}

std::optional<std::vector<BYTE>> fromBase64(std::string_view text) {
  const DWORD size = static_cast<DWORD>(text.size());
  DWORD length = 0;
  // Empty text is turned away first: given a length of 0, the function would look for a
  // terminating zero, which a string_view need not have.
  if (text.empty() || !CryptStringToBinaryA(text.data(), size, CRYPT_STRING_BASE64, nullptr,
                                            &length, nullptr, nullptr)) {
    return std::nullopt;
  }
  std::vector<BYTE> bytes(length);
  if (!CryptStringToBinaryA(text.data(), size, CRYPT_STRING_BASE64, bytes.data(), &length, nullptr,
                            nullptr)) {
    return std::nullopt;
  }
  bytes.resize(length);
  return bytes;
}

}  // namespace

Result<std::string> DpapiStore::keep(std::string_view secret) {
  WipedEntropy entropy;
  const Result<bool> found = readEntropy(entropyFile_, entropy.bytes);
  // A file that exists but cannot be used ends the call and is not replaced, since earlier blobs
  // may depend on it.
  if (!found.ok()) return found.failure();
  if (!found.value()) {
    if (Result<void> made = createEntropy(entropyFile_, entropy.bytes); !made.ok()) {
      return made.failure();
    }
  }
  DATA_BLOB key = blobOf(secret.data(), secret.size());
  DATA_BLOB extra = blobOf(entropy.bytes.data(), entropy.bytes.size());
  ProtectedOutput sealed;
  if (!CryptProtectData(&key, nullptr, &extra, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                        &sealed.blob)) {
    return systemFailure(static_cast<int>(GetLastError()),
                         "the system's data protection cannot protect the key");
  }
  std::string text = toBase64(sealed.blob);
  // toBase64 reports its failure as an empty text.
  if (text.empty()) return Failure{Failure::failed, "the protected key cannot be written down"};
  return text;
}

std::optional<std::string> DpapiStore::recover(std::string_view payload) {
  const std::optional<std::vector<BYTE>> sealed = fromBase64(payload);
  if (!sealed) return std::nullopt;
  WipedEntropy entropy;
  const Result<bool> found = readEntropy(entropyFile_, entropy.bytes);
  if (!found.ok()) std::cerr << "voltwise: " << found.error() << "\n";
  // A missing file gives nothing without a message, while an unusable one is logged above. No new
  // entropy is made here, as it could not open an old blob.
  if (!found.ok() || !found.value()) return std::nullopt;
  DATA_BLOB blob = blobOf(sealed->data(), sealed->size());
  DATA_BLOB extra = blobOf(entropy.bytes.data(), entropy.bytes.size());
  ProtectedOutput key;
  if (!CryptUnprotectData(&blob, nullptr, &extra, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                          &key.blob)) {
    return std::nullopt;  // another user, another computer, other entropy, a damaged blob
  }
  // Copied out before `key` wipes and frees the system's buffer.
  return std::string(reinterpret_cast<const char*>(key.blob.pbData), key.blob.cbData);
}

Result<void> DpapiStore::forgetAllBut(std::string_view kept) {
  // A non-empty `kept` ends the condition early, so DeleteFileW is not even called.
  if (!kept.empty() || DeleteFileW(entropyFile_.c_str())) return {};
  const DWORD error = GetLastError();
  // No file means there is nothing left to forget, so repeating the call succeeds.
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return {};
  return systemFailure(static_cast<int>(error), aboutFile(entropyFile_, "cannot be removed"));
}

}  // namespace voltwise::host
