// The updater's transfers on each platform's backend (libcurl, WinHTTP), against a server on this
// machine over plain HTTP, which only test builds allow.
#include "updater/http_transfer.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "common/testing/results.h"
#include "common/testing/test_folders.h"
#include "updater/testing/loopback_server.h"

namespace voltwise::host {
namespace {

using testing::failureOf;
using testing::LoopbackServer;
using testing::ServedAnswer;
using testing::valueOf;

// The package files go into a temporary folder of the test's own.
class HttpTransfer : public testing::PrivateFoldersTest {
 protected:
  std::string url(const std::string& path) const { return server.base() + path; }
  bool asked(const std::string& path) const {
    // Held in a local so that both iterators given to find belong to one vector, even if paths()
    // builds its list anew on each call.
    const std::vector<std::string> paths = server.paths();
    return std::ranges::find(paths, path) != paths.end();
  }

  LoopbackServer server;
  // Generous, so a busy machine never runs into them; the limit cases set their own.
  TransferOptions options{{64 * 1024, std::chrono::seconds(60)}, true, "Voltwise/0.3.2 (test)"};
};

TEST_F(HttpTransfer, FetchesTheBodySayingWhoAsks) {
  server.serve("/downloads/latest.json", {200, R"({"version":"0.3.3"})"});
  EXPECT_EQ(valueOf(fetchText(url("/downloads/latest.json"), options)), R"({"version":"0.3.3"})");
  // The whole list is compared, so a wrong user agent and a second recorded request both fail the
  // test.
  EXPECT_EQ(server.userAgents(), std::vector<std::string>{"Voltwise/0.3.2 (test)"});
}

TEST_F(HttpTransfer, DownloadsIntoThePackageFileByteForByte) {
  // 300 KiB is more than the 64 KiB the WinHTTP backend reads at a time, so there the body has to
  // be put together from several pieces.
  std::string body(300 * 1024, '\0');
  // The pattern repeats after 251 bytes, which does not fit evenly into power-of-two buffers, so a
  // lost, doubled or swapped piece changes the content: byte 0 is 0, but byte 65536 is 175.
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 7 % 251);
  options.limits.maxBytes = body.size();  // exactly the limit is allowed
  server.serve("/downloads/setup.exe", {200, body});

  Result<PackageFile> file = PackageFile::create();
  ASSERT_TRUE(file.ok()) << file.error();
  const Result<void> downloaded =
      downloadToFile(url("/downloads/setup.exe"), file.value(), options);
  ASSERT_TRUE(downloaded.ok()) << downloaded.error();
  ASSERT_TRUE(file.value().finishWriting().ok());
  // One byte more than was served: a file that came out too long then gives a longer string and
  // fails the comparison, instead of being cut to the right length.
  std::string stored(body.size() + 1, '\0');
  std::size_t length = 0;
  for (;;) {
    // A read may return fewer bytes than asked for, so each one goes on where the last ended,
    // until 0 marks the end.
    const Result<std::size_t> count = file.value().read(
        length, reinterpret_cast<unsigned char*>(stored.data() + length), stored.size() - length);
    ASSERT_TRUE(count.ok()) << count.error();
    if (count.value() == 0) break;
    length += count.value();
  }
  stored.resize(length);
  EXPECT_TRUE(stored == body) << "stored " << stored.size() << " of " << body.size() << " bytes";
}

TEST_F(HttpTransfer, FailsWithItsReason) {
  struct Case {
    const char* name;
    std::string address;
    ServedAnswer answer;
    std::string failure;  // its start; the backend's own words follow some
  };
  // The fixture's limit is 64 * 1024 = 65536 bytes, so the body of 70 * 1024 = 71680 bytes is over
  // it.
  const Case cases[] = {
      {"not found", "/gone", {404, "gone"}, "the update server answered with HTTP status 404"},
      {"server error", "/broken", {503, ""}, "the update server answered with HTTP status 503"},
      {"too large",
       "/big",
       {200, std::string(70 * 1024, ' ')},
       "the download is larger than its limit of 65536 bytes"},
      {"too slow", "/hangs", {200, "", true}, "the update server took longer than 1 s"},
      {"plain HTTP elsewhere",
       "http://updates.example.org/latest.json",
       {},
       "updates are only fetched over HTTPS, not from http://updates.example.org/latest.json"},
      {"another scheme",
       "ftp://updates.example.org/latest.json",
       {},
       "updates are only fetched over HTTPS, not from ftp://updates.example.org/latest.json"},
      {"no address", "not an address", {}, "\"not an address\" is not a web address"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A path is served by the test's own server; anything else goes to fetchText unchanged and has
    // to be refused for its address alone.
    const bool local = c.address.starts_with('/');
    if (local) server.serve(c.address, c.answer);
    TransferOptions limited = options;
    limited.limits.timeLimit = std::chrono::seconds(1);
    const std::optional<std::string> failure =
        failureOf(fetchText(local ? url(c.address) : c.address, local ? limited : options));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->substr(0, c.failure.size()), c.failure) << *failure;
  }
}

TEST_F(HttpTransfer, PlainHttpOnlyToThisMachineAndOnlyWhenAllowed) {
  server.serve("/latest.json", {200, "{}"});
  options.allowLoopbackHttp = false;
  EXPECT_EQ(failureOf(fetchText(url("/latest.json"), options)),
            "updates are only fetched over HTTPS, not from " + url("/latest.json"));
  // An empty list shows that the refusal came before a request went out, not after an answer.
  EXPECT_TRUE(server.paths().empty());
}

// Even where plain HTTP to this machine is allowed, a redirect leads to HTTPS only.
TEST_F(HttpTransfer, FollowsNoRedirectToPlainHttp) {
  // The options still allow plain HTTP to this machine, so what is tested is the stricter rule for
  // redirects.
  server.serve("/latest.json", {302, "", false, url("/elsewhere.json")});
  server.serve("/elsewhere.json", {200, "{}"});
  EXPECT_TRUE(failureOf(fetchText(url("/latest.json"), options)));
  // The first request must have arrived; otherwise the test would also pass when nothing was
  // fetched at all.
  EXPECT_TRUE(asked("/latest.json"));
  EXPECT_FALSE(asked("/elsewhere.json"));
}

}  // namespace
}  // namespace voltwise::host
