/*
 * Fetches one address with blocking WinHTTP calls and hands the body to a sink piece by piece. A
 * transfer has one session and one deadline; each address on the way gets its own connection and
 * request. WinHTTP's own redirects are switched off: the loop in get resolves the target, has
 * refuseAddress check it and starts again with the new address. parseWebAddress and get split http
 * and https addresses with the same helper, so the host that is checked and the host that is
 * connected to are read alike.
 */
#include <windows.h>
// After windows.h:
#include <winhttp.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <climits>
#include <vector>

#include "common/system_error.h"
#include "common/wide_text.windows.h"
#include "updater/http_transfer_backend.h"

namespace voltwise::host::http {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kMaxRedirects = 5;

// Owns one WinHTTP handle and closes it once, which is why it cannot be copied. Null is a valid
// content and means that opening failed; the callers test get() for it.
class InternetHandle {
 public:
  explicit InternetHandle(HINTERNET handle) : handle_(handle) {}
  InternetHandle(const InternetHandle&) = delete;
  InternetHandle& operator=(const InternetHandle&) = delete;
  ~InternetHandle() {
    if (handle_ != nullptr) WinHttpCloseHandle(handle_);
  }
  HINTERNET get() const { return handle_; }

 private:
  HINTERNET handle_;
};

// Holds copies, because WinHttpCrackUrl returns pointers into the text it was given, and get
// passes a temporary.
struct UrlParts {
  INTERNET_SCHEME scheme;
  std::wstring host;
  INTERNET_PORT port;
  std::wstring pathAndQuery;
};

std::optional<UrlParts> crack(const std::wstring& url) {
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  // Lengths not zero and no buffers: each part is found inside `url`.
  parts.dwHostNameLength = parts.dwUrlPathLength = parts.dwExtraInfoLength = DWORD(-1);
  if (url.empty() || !WinHttpCrackUrl(url.c_str(), static_cast<DWORD>(url.size()), 0, &parts) ||
      parts.dwHostNameLength == 0) {
    return std::nullopt;
  }
  // The query comes back apart from the path, with its "?", so joining the two gives what the
  // request line needs: "/a" and "?b=1" become "/a?b=1".
  return UrlParts{parts.nScheme, std::wstring(parts.lpszHostName, parts.dwHostNameLength),
                  parts.nPort,
                  std::wstring(parts.lpszUrlPath, parts.dwUrlPathLength) +
                      std::wstring(parts.lpszExtraInfo, parts.dwExtraInfoLength)};
}

// A redirect's target as a whole address (Location may leave out the scheme, the host, or give
// a path relative to the current one).
std::string absoluteLocation(const std::string& from, const std::string& location) {
  const std::size_t schemeEnd = from.find("://") + 3;
  if (location.find("://") != std::string::npos) return location;
  if (location.starts_with("//")) return from.substr(0, schemeEnd - 2) + location;
  const std::size_t pathStart = std::min(from.find_first_of("/?#", schemeEnd), from.size());
  if (location.starts_with('/')) return from.substr(0, pathStart) + location;
  // The query is cut off before the last slash is looked for, as a slash inside it would pass for
  // a folder.
  const std::size_t pathEnd = std::min(from.find_first_of("?#", pathStart), from.size());
  const std::size_t folderEnd = from.substr(0, pathEnd).rfind('/');
  return folderEnd == std::string::npos || folderEnd < pathStart
             ? from.substr(0, pathStart) + "/" + location
             : from.substr(0, folderEnd + 1) + location;
}

// Asks twice: the call without a buffer is meant to fail with ERROR_INSUFFICIENT_BUFFER and leave
// the needed size. Another error, such as a header that is not there, gives nothing.
std::optional<std::wstring> textHeader(HINTERNET request, DWORD which) {
  DWORD size = 0;
  WinHttpQueryHeaders(request, which, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER, &size,
                      WINHTTP_NO_HEADER_INDEX);
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return std::nullopt;
  // Sizes are in bytes, not characters. The first one includes the terminating null, the one after
  // a successful read does not, hence the resize below.
  std::wstring text(size / sizeof(wchar_t), L'\0');
  if (!WinHttpQueryHeaders(request, which, WINHTTP_HEADER_NAME_BY_INDEX, text.data(), &size,
                           WINHTTP_NO_HEADER_INDEX)) {
    return std::nullopt;
  }
  text.resize(size / sizeof(wchar_t));
  return text;
}

// A step that ran out of the time left failed because the transfer took too long, whatever the
// error says (Wine gives the socket's WSAETIMEDOUT where Windows gives ERROR_WINHTTP_TIMEOUT).
Failure transferFailure(DWORD error, const TransferLimits& limits, Clock::time_point deadline) {
  constexpr DWORD kSocketTimedOut = 10060;  // WSAETIMEDOUT
  // The clock is checked too, so a step that fails for another reason after the deadline still
  // counts as too slow.
  if (error == ERROR_WINHTTP_TIMEOUT || error == kSocketTimedOut || Clock::now() >= deadline) {
    return tooSlow(limits);
  }
  return systemFailure(static_cast<int>(error), "the update server cannot be reached");
}

// The session: the system's proxy settings, as the user's browser has them.
HINTERNET openSession(const std::string& userAgent) {
  return WinHttpOpen(widen(userAgent).c_str(), WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY,
                     WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
}

}  // namespace

// An address with another scheme is still an address: it comes back with its scheme and an empty
// host, so that the caller can refuse it for the scheme. Nothing is returned when "://" is missing
// or has no scheme before it, or when WinHTTP finds no host.
std::optional<WebAddress> parseWebAddress(const std::string& url) {
  const std::size_t schemeEnd = url.find("://");
  if (schemeEnd == std::string::npos || schemeEnd == 0) return std::nullopt;
  std::string scheme = url.substr(0, schemeEnd);
  std::ranges::transform(scheme, scheme.begin(), [](unsigned char c) { return std::tolower(c); });
  if (scheme != "http" && scheme != "https")
    return WebAddress{scheme, {}};  // WinHTTP reads no other
  const std::optional<UrlParts> parts = crack(widen(url));
  if (!parts) return std::nullopt;
  std::string host = narrow(parts->host);
  // "[::1]" becomes "::1"; the size test leaves a bare "[]" as it is.
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }
  return WebAddress{scheme, host};
}

// The caller has already checked `firstUrl` with refuseAddress; only the redirect targets are
// checked here. The sink may have received part of the body when this fails.
Result<void> get(const std::string& firstUrl, const TransferOptions& options, const Sink& sink) {
  // Fixed once, so redirects and slow pieces use up the same time instead of each starting a new
  // limit.
  const Clock::time_point deadline = Clock::now() + options.limits.timeLimit;
  const InternetHandle session(openSession(options.userAgent));
  if (session.get() == nullptr) return transferFailure(GetLastError(), options.limits, deadline);

  std::string url = firstUrl;
  for (int redirects = 0;; ++redirects) {
    const std::optional<UrlParts> parts = crack(widen(url));
    if (!parts) return Failure{Failure::refused, "\"" + url + "\" is not a web address"};
    const InternetHandle connection(
        WinHttpConnect(session.get(), parts->host.c_str(), parts->port, 0));
    // A failed connection gives a null request, so the one test below covers both calls, and
    // GetLastError still belongs to the one that failed.
    const InternetHandle request(
        connection.get() == nullptr
            ? nullptr
            : WinHttpOpenRequest(connection.get(), L"GET", parts->pathAndQuery.c_str(), nullptr,
                                 WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                 parts->scheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0));
    if (request.get() == nullptr) return transferFailure(GetLastError(), options.limits, deadline);
    // Redirects are followed here, each to HTTPS only.
    DWORD redirectPolicy = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
    // Each step may take what is left of the whole transfer's time.
    const auto allowRemainingTime = [&] {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      // At least 1, because WinHTTP takes a timeout of 0 as no limit; at most INT_MAX, because
      // WinHttpSetTimeouts takes ints.
      const int ms = static_cast<int>(std::clamp<long long>(left.count(), 1, INT_MAX));
      DWORD responseMs = static_cast<DWORD>(ms);  // the wait for the answer's headers
      return WinHttpSetTimeouts(request.get(), ms, ms, ms, ms) &&
             WinHttpSetOption(request.get(), WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &responseMs,
                              sizeof responseMs);
    };
    // The policy and the timeouts must be set before the request is sent. The chain stops at the
    // first failure, so GetLastError speaks of that step.
    if (!WinHttpSetOption(request.get(), WINHTTP_OPTION_REDIRECT_POLICY, &redirectPolicy,
                          sizeof redirectPolicy) ||
        !allowRemainingTime() ||
        !WinHttpSendRequest(request.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0,
                            WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
        !WinHttpReceiveResponse(request.get(), nullptr)) {
      return transferFailure(GetLastError(), options.limits, deadline);
    }
    DWORD status = 0;
    DWORD size = sizeof status;
    WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                        WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX);
    if (status >= 300 && status < 400) {
      if (const std::optional<std::wstring> location =
              textHeader(request.get(), WINHTTP_QUERY_LOCATION)) {
        // `redirects` counts those already followed: five are followed, the sixth fails.
        if (redirects == kMaxRedirects) {
          return Failure{Failure::failed, "the update server redirected more than " +
                                              std::to_string(kMaxRedirects) + " times"};
        }
        url = absoluteLocation(url, narrow(*location));
        // False whatever the options say: permission for loopback HTTP covers the first address,
        // not where a server sends us.
        if (Result<void> allowed = refuseAddress(url, false); !allowed.ok()) return allowed;
        continue;
      }
    }
    if (status >= 400) return statusFailure(static_cast<long>(status));
    // A length over the limit fails at once, before anything is received.
    if (const std::optional<std::wstring> length =
            textHeader(request.get(), WINHTTP_QUERY_CONTENT_LENGTH)) {
      // A length that cannot be read as a number is no failure, since the count of received bytes
      // below keeps the limit anyway.
      const std::string digits = narrow(*length);
      std::uint64_t declared = 0;
      const std::from_chars_result read =
          std::from_chars(digits.data(), digits.data() + digits.size(), declared);
      if (read.ec == std::errc() && declared > options.limits.maxBytes) {
        return tooLarge(options.limits);
      }
    }

    std::vector<char> buffer(1 << 16);
    for (std::uint64_t received = 0;;) {
      DWORD count = 0;
      if (!allowRemainingTime() || !WinHttpReadData(request.get(), buffer.data(),
                                                    static_cast<DWORD>(buffer.size()), &count)) {
        return transferFailure(GetLastError(), options.limits, deadline);
      }
      // A successful read of 0 bytes is the end of the body; an empty body therefore succeeds
      // without a call to the sink.
      if (count == 0) return {};
      received += count;
      // Checked before the sink is called, so it gets no piece that goes over the limit; a body of
      // exactly maxBytes passes.
      if (received > options.limits.maxBytes) return tooLarge(options.limits);
      if (Result<void> stored = sink({buffer.data(), count}); !stored.ok()) return stored;
      // Needed besides the timeouts: a server that keeps sending a little at a time lets each read
      // succeed, and the transfer would outlast its limit.
      if (Clock::now() >= deadline) return tooSlow(options.limits);
    }
  }
}

}  // namespace voltwise::host::http
