/*
 * Saves files the way the page does, through dispatch with JSON arguments, and checks both the
 * answer and what is then on disk. Each test works in a TempDir of its own. The failure tests also
 * check that nothing was created and that a link's target kept its content.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "commands/testing/page_answer.h"
#include "toolchain/testing/fake_arduino_cli.h"

namespace voltwise::host {
namespace {

using Json = nlohmann::ordered_json;
using testing::dispatch;
using testing::PageAnswer;
using testing::readFile;
using testing::TempDir;

PageAnswer save(const std::filesystem::path& path, const std::string& content) {
  return dispatch("save_text_file", Json{{"path", path.string()}, {"content", content}});
}

TEST(SaveTextFile, WritesExactlyTheContent) {
  TempDir dir;
  const auto existing = dir.path() / "blink.ino";
  // 1000 bytes, so that a later save of the 5 bytes "short" matches only if the rest is cut off.
  std::ofstream(existing) << std::string(1000, 'x');
  struct Case {
    const char* name;
    std::filesystem::path path;
    std::string content;
  };
  // The rows run in order on one folder: "empty content" finds the "short" that the row before it
  // left in the same file. The \r\n in the first row would show any line-ending conversion.
  const Case cases[] = {
      {"new file", dir.path() / "new.ino", "// 点亮 LED\r\nvoid setup() {}\n"},
      {"longer file truncated", existing, "short"},
      {"empty content", existing, ""},
      {"new empty file", dir.path() / "empty.ino", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PageAnswer outcome = save(c.path, c.content);
    EXPECT_TRUE(outcome.ok);
    EXPECT_EQ(outcome.value, nullptr);
    EXPECT_EQ(readFile(c.path), c.content);
  }
}

// The system's own texts differ by platform: POSIX's are checked in full, Windows' by their code.
#ifdef _WIN32
TEST(SaveTextFile, FailureIsTheSystemErrorAndCreatesNothing) {
  TempDir dir;
  // The parent folder does not exist, and saving must not make it.
  const PageAnswer outcome = save(dir.path() / "missing" / "sketch.ino", "code");
  EXPECT_FALSE(outcome.ok);
  EXPECT_TRUE(outcome.value.get<std::string>().ends_with(" (os error 3)")) << outcome.value;
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  // Here the path is the folder itself, which cannot be opened as a file to write.
  EXPECT_TRUE(save(dir.path(), "code").value.get<std::string>().ends_with(" (os error 5)"));
}
#else
TEST(SaveTextFile, FailureIsTheSystemErrorAndCreatesNothing) {
  TempDir dir;
  const PageAnswer outcome = save(dir.path() / "missing" / "sketch.ino", "code");
  EXPECT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.value, "No such file or directory (os error 2)");
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));

  EXPECT_EQ(save(dir.path(), "code").value, "Is a directory (os error 21)");
}

#endif

TEST(SaveTextFile, RefusesALinkInsteadOfWritingThroughIt) {
  TempDir dir;
  const auto target = dir.path() / "bashrc";
  std::ofstream(target) << "untouched";
  const auto link = dir.path() / "blink.ino";
  std::error_code error;
  std::filesystem::create_symlink(target, link, error);
  // Making a link can need a right that the user running the tests lacks, so the test is skipped,
  // not failed.
  if (error) GTEST_SKIP() << "no file links here: " << error.message();
  const PageAnswer outcome = save(link, "void loop() {}");
  EXPECT_FALSE(outcome.ok);
#ifdef _WIN32
  // 1920 is ERROR_CANT_ACCESS_FILE, which write_text_file itself picks for a link.
  EXPECT_TRUE(outcome.value.get<std::string>().ends_with(" (os error 1920)")) << outcome.value;
#else
  EXPECT_EQ(outcome.value, "Too many levels of symbolic links (os error 40)");
#endif
  // Shows that the target was neither overwritten nor truncated before the refusal.
  EXPECT_EQ(readFile(target), "untouched");
}

}  // namespace
}  // namespace voltwise::host
