/*
 * Finds a file in the compiled-in table, expands it with Brotli and labels it by extension.
 * servePageFile takes the request path through resolve, expand and contentTypeFor, in that order.
 * The response's path is a view of the name in the table, which must therefore outlive it, while
 * the body is the response's own.
 */
#include "app/page/page_server.h"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace voltwise::host {

namespace {

// The array size must match the rows: a spare, empty row would match a name that ends in a dot and
// give it an empty type.
constexpr std::array<std::pair<std::string_view, std::string_view>, 20> kContentTypes{{
    {"html", "text/html; charset=utf-8"},
    {"htm", "text/html; charset=utf-8"},
    {"js", "text/javascript; charset=utf-8"},
    {"mjs", "text/javascript; charset=utf-8"},
    {"css", "text/css; charset=utf-8"},
    {"json", "application/json"},
    {"map", "application/json"},
    {"wasm", "application/wasm"},
    {"svg", "image/svg+xml"},
    {"png", "image/png"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"gif", "image/gif"},
    {"webp", "image/webp"},
    {"ico", "image/x-icon"},
    {"woff", "font/woff"},
    {"woff2", "font/woff2"},
    {"ttf", "font/ttf"},
    {"txt", "text/plain; charset=utf-8"},
    {"xml", "application/xml"},
}};

// std::tolower is undefined for negative values other than EOF, hence the casts to unsigned char.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

const PageFile* findFile(std::span<const PageFile> files, std::string_view path) {
  const auto found = std::ranges::find(files, path, &PageFile::path);
  return found == files.end() ? nullptr : &*found;
}

const PageFile* resolve(std::span<const PageFile> files, std::string_view path) {
  while (path.starts_with('/')) path.remove_prefix(1);
  const std::string asked(path);
  // Without its trailing slash, "docs/" leads to "docs/index.html" and not "docs//index.html".
  std::string_view folder = path;
  while (folder.ends_with('/')) folder.remove_suffix(1);
  for (const std::string& candidate :
       {asked, asked + ".html", std::string(folder) + "/index.html"}) {
    if (const PageFile* file = findFile(files, candidate)) return file;
  }
  // "/" usually ends here, as its candidates are "", ".html" and "/index.html".
  return findFile(files, "index.html");
}

std::optional<std::string> expand(const PageFile& file) {
  std::string body(file.size, '\0');
  // Goes in as the room in body and comes back as the bytes written. Data that expands past
  // file.size fails to decode, and the comparison below catches data that falls short.
  std::size_t decodedSize = body.size();
  const BrotliDecoderResult result =
      BrotliDecoderDecompress(file.compressed.size(), file.compressed.data(), &decodedSize,
                              reinterpret_cast<std::uint8_t*>(body.data()));
  if (result != BROTLI_DECODER_RESULT_SUCCESS || decodedSize != file.size) return std::nullopt;
  return body;
}

}  // namespace

std::string_view contentTypeFor(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  // Drops the folders first, so the dot in "folder.js/readme" does not count.
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  if (dot != std::string_view::npos) {
    const std::string_view extension = name.substr(dot + 1);
    for (const auto& [known, type] : kContentTypes) {
      if (equalsIgnoringCase(extension, known)) return type;
    }
  }
  return "application/octet-stream";
}

std::optional<PageResponse> servePageFile(std::span<const PageFile> files, std::string_view path) {
  const PageFile* file = resolve(files, path);
  if (file == nullptr) return std::nullopt;
  std::optional<std::string> body = expand(*file);
  if (!body) return std::nullopt;
  // Typed by the file that answered: "/missing.js" gets index.html and so must be text/html.
  return PageResponse{file->path, contentTypeFor(file->path), std::move(*body)};
}

}  // namespace voltwise::host
