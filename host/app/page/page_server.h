// Answers the web view's requests for application files from the compiled-in table: the path as
// asked, then with ".html", then with "/index.html", and finally "index.html" itself, so that any
// unknown path still opens the page.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/page/page_table.h"

namespace voltwise::host {

struct PageResponse {
  std::string_view path;  // the file that answered, after the fallbacks
  std::string_view contentType;
  std::string body;
};

// `path` as in the request URL, with or without its leading "/". Empty when even "index.html" is
// missing or a file cannot be expanded (a broken build, not something the page can cause).
std::optional<PageResponse> servePageFile(std::span<const PageFile> files, std::string_view path);

// The content type for a file name, by its extension (case does not matter).
std::string_view contentTypeFor(std::string_view path);

}  // namespace voltwise::host
