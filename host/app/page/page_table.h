// The page's files as compiled into the executable: each one Brotli-compressed at build time.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace voltwise::host {

struct PageFile {
  std::string_view path;  // relative to the page folder, "/"-separated: "assets/index-3f2a.js"
  std::span<const unsigned char> compressed;
  std::size_t size;  // bytes once expanded
};

// The table generated from the built page (defined in the generated page_table.cpp).
std::span<const PageFile> compiledInPage();

}  // namespace voltwise::host
