// The updater's downloads over HTTPS (libcurl on Linux, WinHTTP on Windows): the manifest into
// memory, the package into its file. Every transfer has a size limit and a time limit, and goes
// only where the updater may go.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/result.h"
#include "updater/package_file.h"

namespace voltwise::host {

struct TransferLimits {
  std::uint64_t maxBytes;
  std::chrono::milliseconds timeLimit;  // for the whole transfer, from connecting to the last byte
};

struct TransferOptions {
  TransferLimits limits;
  // Test builds talk to a server the tests start on this machine, over plain HTTP.
  bool allowLoopbackHttp = false;
  std::string userAgent;
};

// Whether the updater may fetch from `url`: HTTPS anywhere, plain HTTP only to a loopback
// address and only when allowed. Fails (refused) when it may not.
Result<void> refuseAddress(std::string_view url, bool allowLoopbackHttp);

// GETs `url`; redirects are followed to HTTPS addresses only.
Result<std::string> fetchText(const std::string& url, const TransferOptions& options);
Result<void> downloadToFile(const std::string& url, PackageFile& file,
                            const TransferOptions& options);

}  // namespace voltwise::host
