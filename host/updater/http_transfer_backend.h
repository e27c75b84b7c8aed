// What each backend of http_transfer.h supplies (http_transfer.curl.cpp,
// http_transfer.winhttp.cpp) and what they share (http_transfer.cpp): which addresses are
// allowed and the texts of the failures.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "updater/http_transfer.h"

namespace voltwise::host::http {

struct WebAddress {
  std::string scheme;  // lower-case
  std::string host;    // an IPv6 address without its brackets
};

// Supplied by the backend: the address's scheme and host; nothing when `url` is not a web
// address.
std::optional<WebAddress> parseWebAddress(const std::string& url);

// Receives the body in pieces; a failure stops the transfer and is its result.
using Sink = std::function<Result<void>(std::string_view bytes)>;

// Supplied by the backend: GETs `url`, an address refuseAddress allows, within the options'
// limits; redirects are followed to HTTPS addresses only.
Result<void> get(const std::string& url, const TransferOptions& options, const Sink& sink);

Failure tooLarge(const TransferLimits& limits);
Failure tooSlow(const TransferLimits& limits);
Failure statusFailure(long status);

}  // namespace voltwise::host::http
