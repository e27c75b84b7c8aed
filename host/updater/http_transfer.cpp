/*
 * Fetches update data over HTTP for the updater, either into a string or into a PackageFile. Both
 * ways go through transfer(), which lets refuseAddress() judge the address before the backend's
 * http::get() opens a connection. The failure texts in namespace http live here, apart from the
 * backend that returns them.
 */
#include "updater/http_transfer.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#endif

#include "updater/http_transfer_backend.h"

namespace voltwise::host {

namespace {

// Expects an IPv6 address without brackets, as parseWebAddress() returns it. Names other than
// "localhost" are not resolved and count as not loopback.
bool isLoopbackHost(const std::string& host) {
  if (host == "localhost") return true;
  in6_addr address6;
  if (inet_pton(AF_INET6, host.c_str(), &address6) == 1) return IN6_IS_ADDR_LOOPBACK(&address6);
  in_addr address;
  return inet_pton(AF_INET, host.c_str(), &address) == 1 && (ntohl(address.s_addr) >> 24) == 127;
}

std::string sizeText(std::uint64_t bytes) {
  constexpr std::uint64_t mebibyte = 1024 * 1024;
  // Only whole mebibytes are shortened: 2097152 gives "2 MiB", 1572864 stays "1572864 bytes".
  return bytes >= mebibyte && bytes % mebibyte == 0 ? std::to_string(bytes / mebibyte) + " MiB"
                                                    : std::to_string(bytes) + " bytes";
}

std::string secondsText(std::chrono::milliseconds time) {
  // Rounds up, so a short limit never reads as 0 s: 1500 ms gives (1500 + 999) / 1000 = 2.
  return std::to_string((time.count() + 999) / 1000) + " s";
}

Result<void> transfer(const std::string& url, const TransferOptions& options,
                      const http::Sink& sink) {
  if (Result<void> allowed = refuseAddress(url, options.allowLoopbackHttp); !allowed.ok())
    return allowed;
  return http::get(url, options, sink);
}

}  // namespace

namespace http {

Failure tooLarge(const TransferLimits& limits) {
  return {Failure::refused,
          "the download is larger than its limit of " + sizeText(limits.maxBytes)};
}

Failure tooSlow(const TransferLimits& limits) {
  return {Failure::timedOut, "the update server took longer than " + secondsText(limits.timeLimit)};
}

Failure statusFailure(long status) {
  return {Failure::failed, "the update server answered with HTTP status " + std::to_string(status)};
}

}  // namespace http

Result<void> refuseAddress(std::string_view url, bool allowLoopbackHttp) {
  const std::string text(url);
  const std::optional<http::WebAddress> address = http::parseWebAddress(text);
  if (!address) return Failure{Failure::refused, "\"" + text + "\" is not a web address"};
  if (address->scheme == "https") return {};
  // Plain HTTP needs both the caller's permission and a loopback host.
  if (address->scheme == "http" && allowLoopbackHttp && isLoopbackHost(address->host)) return {};
  return Failure{Failure::refused, "updates are only fetched over HTTPS, not from " + text};
}

Result<std::string> fetchText(const std::string& url, const TransferOptions& options) {
  std::string body;
  if (Result<void> fetched = transfer(url, options,
                                      [&body](std::string_view bytes) {
                                        body.append(bytes);
                                        return Result<void>();
                                      });
      !fetched.ok()) {
    // Text received before the failure is dropped with body.
    return fetched.failure();
  }
  return body;
}

Result<void> downloadToFile(const std::string& url, PackageFile& file,
                            const TransferOptions& options) {
  // A failed write ends the transfer, and its failure is what the caller gets. Bytes written
  // before a failure are not removed here.
  return transfer(url, options, [&file](std::string_view bytes) { return file.write(bytes); });
}

}  // namespace voltwise::host
