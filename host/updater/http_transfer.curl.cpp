#include "updater/http_transfer.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <mutex>

#include "common/system_error.h"

namespace voltwise::host {

namespace {

struct CurlUrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct CurlDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};

std::string urlPart(CURLU* url, CURLUPart part) {
  char* text = nullptr;
  if (curl_url_get(url, part, &text, 0) != CURLUE_OK || text == nullptr) return {};
  std::string copy(text);
  curl_free(text);
  return copy;
}

bool isLoopbackHost(std::string host) {
  if (host == "localhost") return true;
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
    in6_addr address;
    return inet_pton(AF_INET6, host.substr(1, host.size() - 2).c_str(), &address) == 1 &&
           IN6_IS_ADDR_LOOPBACK(&address);
  }
  in_addr address;
  return inet_pton(AF_INET, host.c_str(), &address) == 1 && (ntohl(address.s_addr) >> 24) == 127;
}

std::string sizeText(std::uint64_t bytes) {
  constexpr std::uint64_t mebibyte = 1024 * 1024;
  return bytes >= mebibyte && bytes % mebibyte == 0 ? std::to_string(bytes / mebibyte) + " MiB"
                                                    : std::to_string(bytes) + " bytes";
}

std::string secondsText(std::chrono::milliseconds time) {
  return std::to_string((time.count() + 999) / 1000) + " s";
}

// Receives the body in pieces; false stops the transfer.
using Sink = std::function<bool(const char* bytes, std::size_t size)>;

struct Transfer {
  Sink sink;
  std::uint64_t maxBytes;
  std::uint64_t received = 0;
  bool tooLarge = false;
};

std::size_t receive(char* bytes, std::size_t size, std::size_t count, void* data) {
  auto& transfer = *static_cast<Transfer*>(data);
  const std::size_t length = size * count;
  transfer.received += length;
  if (transfer.received > transfer.maxBytes) {
    transfer.tooLarge = true;
    return 0;
  }
  return transfer.sink(bytes, length) ? length : 0;
}

Result<void> get(const std::string& url, const TransferOptions& options, Sink sink) {
  if (Result<void> allowed = refuseAddress(url, options.allowLoopbackHttp); !allowed.ok())
    return allowed;
  static std::once_flag initialised;
  std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  const std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) return Failure{Failure::failed, "the downloader cannot start"};

  Transfer transfer{std::move(sink), options.limits.maxBytes};
  char errorText[CURL_ERROR_SIZE] = "";
  CURL* handle = curl.get();
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR,
                   options.allowLoopbackHttp ? "http,https" : "https");
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(handle, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);  // called off the main thread
  curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(options.limits.timeLimit.count()));
  curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE,
                   static_cast<curl_off_t>(options.limits.maxBytes));
  curl_easy_setopt(handle, CURLOPT_USERAGENT, options.userAgent.c_str());
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, receive);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);

  const CURLcode result = curl_easy_perform(handle);
  if (result == CURLE_OK) return {};
  if (transfer.tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
    return Failure{Failure::refused,
                   "the download is larger than its limit of " + sizeText(options.limits.maxBytes)};
  }
  if (result == CURLE_OPERATION_TIMEDOUT) {
    return Failure{Failure::timedOut,
                   "the update server took longer than " + secondsText(options.limits.timeLimit)};
  }
  if (result == CURLE_HTTP_RETURNED_ERROR) {
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    return Failure{Failure::failed,
                   "the update server answered with HTTP status " + std::to_string(status)};
  }
  return Failure{Failure::failed,
                 errorText[0] != '\0' ? std::string(errorText) : curl_easy_strerror(result)};
}

}  // namespace

Result<void> refuseAddress(std::string_view url, bool allowLoopbackHttp) {
  const std::unique_ptr<CURLU, CurlUrlDeleter> parsed(curl_url());
  const std::string text(url);
  if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) {
    return Failure{Failure::refused, "\"" + text + "\" is not a web address"};
  }
  const std::string scheme = urlPart(parsed.get(), CURLUPART_SCHEME);
  if (scheme == "https") return {};
  if (scheme == "http" && allowLoopbackHttp &&
      isLoopbackHost(urlPart(parsed.get(), CURLUPART_HOST)))
    return {};
  return Failure{Failure::refused, "updates are only fetched over HTTPS, not from " + text};
}

Result<std::string> fetchText(const std::string& url, const TransferOptions& options) {
  std::string body;
  if (Result<void> fetched = get(url, options,
                                 [&body](const char* bytes, std::size_t size) {
                                   body.append(bytes, size);
                                   return true;
                                 });
      !fetched.ok()) {
    return fetched.failure();
  }
  return body;
}

Result<void> downloadToFile(const std::string& url, int fd, const TransferOptions& options) {
  Result<void> stored;
  Result<void> fetched = get(url, options, [fd, &stored](const char* bytes, std::size_t size) {
    while (size > 0) {
      const ssize_t written = write(fd, bytes, size);
      if (written < 0 && errno == EINTR) continue;
      if (written < 0) {
        stored = systemFailure(errno, "the download cannot be stored");
        return false;
      }
      bytes += written;
      size -= static_cast<std::size_t>(written);
    }
    return true;
  });
  return stored.ok() ? fetched : stored;
}

}  // namespace voltwise::host
