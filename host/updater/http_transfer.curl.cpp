/*
 * The libcurl backend: splits web addresses and runs one blocking GET that feeds a sink piece by
 * piece. get() hands curl a Transfer, receive() records in it why it stopped, and get() reads it
 * afterwards to choose the failure to return.
 */
#include <curl/curl.h>

#include <memory>
#include <mutex>

#include "updater/http_transfer_backend.h"

namespace voltwise::host::http {

namespace {

struct CurlUrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct CurlDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};

std::string urlPart(CURLU* url, CURLUPart part) {
  char* text = nullptr;
  // A part that is absent gives an empty string. Curl allocates the text, so it is copied and then
  // released with curl_free().
  if (curl_url_get(url, part, &text, 0) != CURLUE_OK || text == nullptr) return {};
  std::string copy(text);
  curl_free(text);
  return copy;
}

// Shared by get() and receive() for one transfer. It holds only a reference to the sink, which has
// to outlive the call.
struct Transfer {
  const Sink& sink;
  std::uint64_t maxBytes;
  std::uint64_t received = 0;
  bool tooLarge = false;
  Result<void> stored = {};
};

std::size_t receive(char* bytes, std::size_t size, std::size_t count, void* data) {
  auto& transfer = *static_cast<Transfer*>(data);
  const std::size_t length = size * count;
  transfer.received += length;
  // Counted before the sink sees the piece, so nothing past the limit is stored: with a limit of
  // 100 and 90 received, a piece of 20 makes 110 and is dropped whole.
  if (transfer.received > transfer.maxBytes) {
    transfer.tooLarge = true;
    return 0;
  }
  transfer.stored = transfer.sink({bytes, length});
  // Returning fewer bytes than were delivered makes curl abort the transfer.
  return transfer.stored.ok() ? length : 0;
}

}  // namespace

std::optional<WebAddress> parseWebAddress(const std::string& url) {
  const std::unique_ptr<CURLU, CurlUrlDeleter> parsed(curl_url());
  if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
    return std::nullopt;
  }
  std::string host = urlPart(parsed.get(), CURLUPART_HOST);
  // Curl keeps the brackets of an IPv6 host; "[::1]" becomes "::1", the form inet_pton() reads.
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }
  return WebAddress{urlPart(parsed.get(), CURLUPART_SCHEME), host};
}

Result<void> get(const std::string& url, const TransferOptions& options, const Sink& sink) {
  static std::once_flag initialised;
  // Global set-up runs once per process, even when several threads make their first call together.
  std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  const std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) return Failure{Failure::failed, "the downloader cannot start"};

  Transfer transfer{sink, options.limits.maxBytes};
  char errorText[CURL_ERROR_SIZE] = "";
  CURL* handle = curl.get();
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR,
                   options.allowLoopbackHttp ? "http,https" : "https");
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 5L);
  // Redirects have to lead to HTTPS even when the first address may be plain HTTP.
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  // Turns a status of 400 or above into an error, so an error page does not reach the sink.
  curl_easy_setopt(handle, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);  // called off the main thread
  curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(options.limits.timeLimit.count()));
  // Stops early when the server announces too large a size; receive() does the counting when no
  // size is announced.
  curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE,
                   static_cast<curl_off_t>(options.limits.maxBytes));
  curl_easy_setopt(handle, CURLOPT_USERAGENT, options.userAgent.c_str());
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, receive);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);

  const CURLcode result = curl_easy_perform(handle);
  if (result == CURLE_OK) return {};
  // Curl reports a stop by receive() as a mere write error, so the recorded reasons are checked
  // before its own codes.
  if (!transfer.stored.ok()) return transfer.stored;
  if (transfer.tooLarge || result == CURLE_FILESIZE_EXCEEDED) return tooLarge(options.limits);
  if (result == CURLE_OPERATION_TIMEDOUT) return tooSlow(options.limits);
  if (result == CURLE_HTTP_RETURNED_ERROR) {
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    return statusFailure(status);
  }
  return Failure{Failure::failed,
                 errorText[0] != '\0' ? std::string(errorText) : curl_easy_strerror(result)};
}

}  // namespace voltwise::host::http
