// The sketch folder on Windows: in the user's temporary folder, handed to the tool by its short
// (ASCII) path even when the user's name is not ASCII, and never through a link.
#include "toolchain/sketch_folder.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "common/testing/test_folders.h"

namespace voltwise::host {
namespace {

namespace fs = std::filesystem;

fs::path pathOf(const std::string& utf8) {
  return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

// The path with every short (8.3) name in it spelled out.
fs::path longPathOf(const std::string& utf8) {
  const std::wstring path = pathOf(utf8).native();
  std::wstring buffer(GetLongPathNameW(path.c_str(), nullptr, 0), L'\0');
  buffer.resize(GetLongPathNameW(path.c_str(), buffer.data(), static_cast<DWORD>(buffer.size())));
  return buffer;
}

std::string utf8Of(const fs::path& path) {
  const std::u8string text = path.u8string();
  return {text.begin(), text.end()};
}

class WindowsSketchFolder : public testing::PrivateFoldersTest {
 protected:
  // A temporary folder named as a Chinese user's would be.
  fs::path useChineseTemp() {
    const fs::path temp = runtimeDir() / u8"张三的临时文件夹";
    fs::create_directory(temp);
    setEnv("TMP", utf8Of(temp));
    return temp;
  }
};

TEST_F(WindowsSketchFolder, ShortAsciiPathInsideTheTempFolderRemovedAfterwards) {
  const fs::path temp = useChineseTemp();
  fs::path longPath;
  {
    Result<SketchFolder> folder = SketchFolder::create();
    ASSERT_TRUE(folder.ok()) << folder.error();
    const std::string& path = folder.value().path();
    for (const char c : path) EXPECT_LT(static_cast<unsigned char>(c), 0x80) << path;
    // The sketch folder keeps its own name, which the tool looks for inside it.
    EXPECT_TRUE(path.ends_with("\\voltwise_sketch")) << path;
    longPath = longPathOf(path);
    EXPECT_EQ(longPath.parent_path().parent_path(), temp / "voltwise");

    ASSERT_TRUE(folder.value().write_sketch("// 点亮 LED\r\n").ok());
    EXPECT_EQ(testing::readFile(longPath / "voltwise_sketch.ino"), "// 点亮 LED\r\n");
    // The file is made anew: a second write finds it there and is refused.
    EXPECT_FALSE(folder.value().write_sketch("again").ok());

    Result<SketchFolder> second = SketchFolder::create();
    ASSERT_TRUE(second.ok()) << second.error();
    EXPECT_NE(second.value().path(), path);
  }
  EXPECT_FALSE(fs::exists(longPath.parent_path()));
}

TEST_F(WindowsSketchFolder, RefusesALinkInPlaceOfTheAppsFolder) {
  const fs::path elsewhere = runtimeDir() / "elsewhere";
  fs::create_directory(elsewhere);
  std::error_code error;
  fs::create_directory_symlink(elsewhere, runtimeDir() / "voltwise", error);
  if (error) GTEST_SKIP() << "no folder links here: " << error.message();
  const Result<SketchFolder> folder = SketchFolder::create();
  ASSERT_FALSE(folder.ok());
  EXPECT_EQ(folder.error(), utf8Of(runtimeDir() / "voltwise") + " is a link, not a folder");
  EXPECT_TRUE(fs::is_empty(elsewhere));
}

}  // namespace
}  // namespace voltwise::host
