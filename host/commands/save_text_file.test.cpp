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
  std::ofstream(existing) << std::string(1000, 'x');
  struct Case {
    const char* name;
    std::filesystem::path path;
    std::string content;
  };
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

TEST(SaveTextFile, FailureIsTheSystemErrorAndCreatesNothing) {
  TempDir dir;
  const PageAnswer outcome = save(dir.path() / "missing" / "sketch.ino", "code");
  EXPECT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.value, "No such file or directory (os error 2)");
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));

  EXPECT_EQ(save(dir.path(), "code").value, "Is a directory (os error 21)");
}

TEST(SaveTextFile, RefusesALinkInsteadOfWritingThroughIt) {
  TempDir dir;
  const auto target = dir.path() / "bashrc";
  std::ofstream(target) << "untouched";
  const auto link = dir.path() / "blink.ino";
  std::filesystem::create_symlink(target, link);
  const PageAnswer outcome = save(link, "void loop() {}");
  EXPECT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.value, "Too many levels of symbolic links (os error 40)");
  EXPECT_EQ(readFile(target), "untouched");
}

}  // namespace
}  // namespace voltwise::host
