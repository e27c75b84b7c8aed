#include "secrets/sealed_file_store.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <iostream>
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

void report(const std::filesystem::path& file, std::string_view what, int error) {
  std::cerr << "voltwise: the sealing key " << file << " " << what << ": " << systemErrorText(error)
            << "\n";
}

// Reads the key file: a regular file of the user's own, readable by nobody else, of exactly the
// key's size. A link is refused, never followed.
bool readKey(const std::filesystem::path& file, SealingKey& key) {
  const FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.isOpen()) {
    if (errno != ENOENT) report(file, "cannot be opened", errno);
    return false;
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid() ||
      (info.st_mode & (S_IRWXG | S_IRWXO)) != 0 || info.st_size != std::ssize(key)) {
    std::cerr << "voltwise: the sealing key " << file
              << " is not a private file of this user with 32 bytes; it is not used\n";
    return false;
  }
  std::size_t done = 0;
  while (done < key.size()) {
    const ssize_t n = ::read(fd.get(), key.data() + done, key.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Makes a new key file whole before it appears under its name (written aside, then linked), so
// a second copy of the app never reads half a key; when one appeared meanwhile, that one is used.
bool createKey(const std::filesystem::path& file, SealingKey& key) {
  const std::filesystem::path folder = file.parent_path();
  std::error_code error;
  std::filesystem::create_directories(folder.parent_path(), error);
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    report(folder, "folder cannot be made", errno);
    return false;
  }
  randombytes_buf(key.data(), key.size());
  const std::filesystem::path aside =
      folder / (file.filename().string() + ".new-" + std::to_string(::getpid()));
  std::filesystem::remove(aside, error);
  const int fd = ::open(aside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    report(aside, "cannot be made", errno);
    return false;
  }
  const bool written = ::write(fd, key.data(), key.size()) == std::ssize(key) && ::fsync(fd) == 0;
  const int writeError = errno;
  ::close(fd);
  const bool linked = written && ::link(aside.c_str(), file.c_str()) == 0;
  const int linkError = errno;
  std::filesystem::remove(aside, error);
  if (linked) return true;
  if (written && linkError == EEXIST) return readKey(file, key);
  report(file, "cannot be written", written ? linkError : writeError);
  return false;
}

}  // namespace

std::optional<std::string> SealedFileStore::keep(std::string_view secret) {
  if (sodium_init() < 0) return std::nullopt;
  WipedKey key;
  if (!readKey(keyFile_, key.bytes) && !createKey(keyFile_, key.bytes)) return std::nullopt;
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
  if (!readKey(keyFile_, key.bytes)) return std::nullopt;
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

std::optional<std::string> SealedFileStore::forgetAllBut(std::string_view kept) {
  if (!kept.empty() || ::unlink(keyFile_.c_str()) == 0 || errno == ENOENT) return std::nullopt;
  return "the sealing key " + keyFile_.string() + " cannot be removed: " + systemErrorText(errno);
}

}  // namespace voltwise::host
