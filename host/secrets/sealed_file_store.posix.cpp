#include "secrets/sealed_file_store.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <iostream>
#include <sstream>
#include <vector>

#include "common/file_descriptor.posix.h"
#include "common/system_error.h"

namespace voltwise::host {

namespace {

using SealingKey = std::array<unsigned char, crypto_secretbox_KEYBYTES>;

// Wipes the key from memory when it goes.
struct WipedKey {
  SealingKey bytes{};
  ~WipedKey() { sodium_memzero(bytes.data(), bytes.size()); }
};

// "the sealing key "<file>" <what>".
std::string aboutKey(const std::filesystem::path& file, std::string_view what) {
  std::ostringstream text;
  text << "the sealing key " << file << " " << what;
  return text.str();
}

// Reads the key file into `key` (filled in place, so that no copy of the key is left behind):
// a regular file of the user's own, readable by nobody else, of exactly the key's size. A link is
// refused, never followed. False when there is no key file yet.
Result<bool> readKey(const std::filesystem::path& file, SealingKey& key) {
  const FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.isOpen()) {
    if (errno == ENOENT) return false;
    return systemFailure(errno, aboutKey(file, "cannot be opened"));
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid() ||
      (info.st_mode & (S_IRWXG | S_IRWXO)) != 0 || info.st_size != std::ssize(key)) {
    return Failure{
        Failure::refused,
        aboutKey(file, "is not a private file of this user with 32 bytes; it is not used")};
  }
  std::size_t done = 0;
  while (done < key.size()) {
    const ssize_t n = ::read(fd.get(), key.data() + done, key.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return systemFailure(errno, aboutKey(file, "cannot be read"));
    if (n == 0) return Failure{Failure::failed, aboutKey(file, "ends too soon")};
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Makes a new key file whole before it appears under its name (written aside, then linked), so
// a second copy of the app never reads half a key; when one appeared meanwhile, that one is used.
Result<void> createKey(const std::filesystem::path& file, SealingKey& key) {
  const std::filesystem::path folder = file.parent_path();
  std::error_code error;
  std::filesystem::create_directories(folder.parent_path(), error);
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    return systemFailure(errno, aboutKey(folder, "folder cannot be made"));
  randombytes_buf(key.data(), key.size());
  const std::filesystem::path aside =
      folder / (file.filename().string() + ".new-" + std::to_string(::getpid()));
  std::filesystem::remove(aside, error);
  const int fd = ::open(aside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return systemFailure(errno, aboutKey(aside, "cannot be made"));
  const bool written = ::write(fd, key.data(), key.size()) == std::ssize(key) && ::fsync(fd) == 0;
  const int writeError = errno;
  ::close(fd);
  const bool linked = written && ::link(aside.c_str(), file.c_str()) == 0;
  const int linkError = errno;
  std::filesystem::remove(aside, error);
  if (linked) return {};
  if (!written || linkError != EEXIST)
    return systemFailure(written ? linkError : writeError, aboutKey(file, "cannot be written"));
  const Result<bool> found = readKey(file, key);
  if (!found.ok()) return found.failure();
  if (!found.value()) return systemFailure(linkError, aboutKey(file, "cannot be written"));
  return {};
}

}  // namespace

Result<std::string> SealedFileStore::keep(std::string_view secret) {
  if (sodium_init() < 0) return Failure{Failure::failed, "the sealing cannot start"};
  WipedKey key;
  const Result<bool> found = readKey(keyFile_, key.bytes);
  if (!found.ok()) return found.failure();
  if (!found.value()) {
    if (Result<void> made = createKey(keyFile_, key.bytes); !made.ok()) return made.failure();
  }
  std::vector<unsigned char> sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES +
                                    secret.size());
  unsigned char* nonce = sealed.data();
  randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                        reinterpret_cast<const unsigned char*>(secret.data()), secret.size(), nonce,
                        key.bytes.data());
  std::string text(sodium_base64_encoded_len(sealed.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), sealed.data(), sealed.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  text.resize(text.find('\0'));
  return text;
}

std::optional<std::string> SealedFileStore::recover(std::string_view payload) {
  if (sodium_init() < 0) return std::nullopt;
  std::vector<unsigned char> sealed(payload.size());
  std::size_t length = 0;
  if (sodium_base642bin(sealed.data(), sealed.size(), payload.data(), payload.size(), nullptr,
                        &length, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      length < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) {
    return std::nullopt;
  }
  WipedKey key;
  const Result<bool> found = readKey(keyFile_, key.bytes);
  if (!found.ok()) std::cerr << "voltwise: " << found.error() << "\n";
  if (!found.ok() || !found.value()) return std::nullopt;
  const unsigned char* nonce = sealed.data();
  const std::size_t boxLength = length - crypto_secretbox_NONCEBYTES;
  std::string secret(boxLength - crypto_secretbox_MACBYTES, '\0');
  if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(secret.data()),
                                 nonce + crypto_secretbox_NONCEBYTES, boxLength, nonce,
                                 key.bytes.data()) != 0) {
    return std::nullopt;
  }
  return secret;
}

Result<void> SealedFileStore::forgetAllBut(std::string_view kept) {
  if (!kept.empty() || ::unlink(keyFile_.c_str()) == 0 || errno == ENOENT) return {};
  return systemFailure(errno, "the sealing key " + keyFile_.string() + " cannot be removed");
}

}  // namespace voltwise::host
