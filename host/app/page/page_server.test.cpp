/*
 * Tests page lookup, expansion and content types against small tables compressed on the spot.
 * samplePage supplies files whose names compete for the same request, so a wrong fallback order
 * shows up as the wrong body. The last test hands over damaged or empty tables and expects no
 * response at all.
 */
#include "app/page/page_server.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <vector>

namespace voltwise::host {
namespace {

// A small page table built the way embed_page builds the real one.
class PageTable {
 public:
  void add(std::string_view path, std::string_view content) {
    // Starts from the encoder's upper bound for this size and is cut to the real length below.
    std::vector<std::uint8_t>& out =
        storage_.emplace_back(BrotliEncoderMaxCompressedSize(content.size()) + 16);
    // Room available going in, bytes written coming out.
    std::size_t size = out.size();
    EXPECT_TRUE(BrotliEncoderCompress(
        BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, content.size(),
        reinterpret_cast<const std::uint8_t*>(content.data()), &size, out.data()));
    // Must come before the push_back: the entry views out and would otherwise take in the unused
    // tail.
    out.resize(size);
    files_.push_back({paths_.emplace_back(path), out, content.size()});
  }
  std::span<const PageFile> files() const { return files_; }

 private:
  // Deques, because adding at the end leaves existing elements where they are, and files_ views
  // them. In a vector, growth could move a short name's characters and leave its view dangling.
  // For the same reason a PageTable should not be copied: the copy's files_ would still point into
  // the original.
  std::deque<std::string> paths_;
  std::deque<std::vector<std::uint8_t>> storage_;
  std::vector<PageFile> files_;
};

PageTable samplePage() {
  PageTable page;
  page.add("index.html", "<main>app</main>");
  page.add("about.html", "<p>about</p>");
  page.add("docs/index.html", "<p>docs</p>");
  page.add("docs", "a file named like a folder");
  page.add("assets/index-3f2a.js", "export {};");
  page.add("assets/empty.css", "");
  return page;
}

TEST(PageServer, FindsFilesInFallbackOrder) {
  const PageTable page = samplePage();
  struct Case {
    std::string_view request, servedPath, body;
  };
  // For "/docs/" the candidates are "docs/", "docs/.html" and "docs/index.html", and only the last
  // is in the table.
  const Case cases[] = {
      {"/index.html", "index.html", "<main>app</main>"},
      {"index.html", "index.html", "<main>app</main>"},
      {"/assets/index-3f2a.js", "assets/index-3f2a.js", "export {};"},
      {"/assets/empty.css", "assets/empty.css", ""},
      {"/about", "about.html", "<p>about</p>"},         // + ".html"
      {"/docs", "docs", "a file named like a folder"},  // the exact path comes first
      {"/docs/", "docs/index.html", "<p>docs</p>"},     // + "/index.html" (after the slash)
      {"/", "index.html", "<main>app</main>"},
      {"", "index.html", "<main>app</main>"},
      {"/no/such/file.js", "index.html", "<main>app</main>"},  // unknown: the page itself
      {"/INDEX.HTML", "index.html", "<main>app</main>"},       // names are case-sensitive
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    const std::optional<PageResponse> response = servePageFile(page.files(), c.request);
    // Ends the test when there is no response, since the next lines read through it.
    ASSERT_TRUE(response.has_value());
    EXPECT_EQ(response->path, c.servedPath);
    EXPECT_EQ(response->body, c.body);
  }
}

TEST(PageServer, AnswersWithTheServedFilesContentType) {
  const PageTable page = samplePage();
  // The request's extension is js, but index.html answers and sets the type.
  EXPECT_EQ(servePageFile(page.files(), "/missing.js")->contentType, "text/html; charset=utf-8");
  EXPECT_EQ(servePageFile(page.files(), "/assets/index-3f2a.js")->contentType,
            "text/javascript; charset=utf-8");
}

TEST(PageServer, ContentTypesFollowTheExtension) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"index.html", "text/html; charset=utf-8"},
      {"assets/app.js", "text/javascript; charset=utf-8"},
      {"assets/app.mjs", "text/javascript; charset=utf-8"},
      {"assets/app.css", "text/css; charset=utf-8"},
      {"core.wasm", "application/wasm"},
      {"img/board.svg", "image/svg+xml"},
      {"img/Board.PNG", "image/png"},
      {"icon.ico", "image/x-icon"},
      {"fonts/a.woff2", "font/woff2"},
      {"data.json", "application/json"},
      {"LICENSE", "application/octet-stream"},
      {"archive.tar.unknown", "application/octet-stream"},
      {"folder.js/readme", "application/octet-stream"},  // a dot in a folder name is no extension
  };
  for (const auto& [path, type] : cases) EXPECT_EQ(contentTypeFor(path), type) << path;
}

TEST(PageServer, ReportsABrokenTableInsteadOfServingGarbage) {
  const std::uint8_t garbage[] = {0xff, 0x00, 0x13, 0x37};
  const PageFile corrupt[] = {{"index.html", garbage, 10}};
  EXPECT_FALSE(servePageFile(corrupt, "/index.html").has_value());

  PageTable wrongSize = samplePage();
  // Copies only the entries; the compressed bytes stay in wrongSize, which must live as long as
  // files is used.
  std::vector<PageFile> files(wrongSize.files().begin(), wrongSize.files().end());
  // samplePage adds index.html first, so it is entry 0. Its content still expands to 16 bytes, but
  // 17 are now recorded, so expand refuses the result.
  files[0].size += 1;  // the recorded size no longer matches what expands
  EXPECT_FALSE(servePageFile(files, "/index.html").has_value());

  EXPECT_FALSE(servePageFile({}, "/index.html").has_value());  // no index.html to fall back on
}

}  // namespace
}  // namespace voltwise::host
