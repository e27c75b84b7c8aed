/*
 * Runs SketchFolder against the real file system: where its folders go, their modes, their removal
 * and what is refused. Tests call created() when they need a folder and refusal() when they expect
 * an error, then look at what is on disk. A SketchFolder removes its run folder when it is
 * destroyed, so checks on a folder stand within the object's scope and checks on its removal after
 * it.
 */
#include "toolchain/sketch_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

#include "common/system_error.h"
#include "toolchain/testing/fake_arduino_cli.h"

namespace voltwise::host {
namespace {

namespace fs = std::filesystem;
using testing::readFile;

// The fixture gives each test its own runtime folder and restores the environment afterwards.
class SketchFolderTest : public testing::FakeArduinoCliTest {
 protected:
  // Throws on failure, because GoogleTest's fatal assertions work only in functions that return
  // void; GoogleTest reports the exception as a failure of the test.
  static SketchFolder created() {
    Result<SketchFolder> folder = SketchFolder::create();
    if (!folder.ok()) throw std::runtime_error("no sketch folder: " + folder.error());
    return std::move(folder).value();
  }

  // A creation that wrongly succeeds gives "created" and the path, which equals no expected
  // refusal and shows in the failure message where the folder went.
  static std::string refusal() {
    const Result<SketchFolder> folder = SketchFolder::create();
    return folder.ok() ? "created " + folder.value().path() : folder.error();
  }
};

// Looks at the entry itself, not through it, so a link in place of a folder would not pass with
// its target's mode.
fs::perms modeOf(const fs::path& path) {
  return fs::symlink_status(path).permissions();
}

// A folder that belongs to someone else: made and handed over when the tests run as root,
// otherwise the root folder, which then is not ours.
fs::path foreignOwnedFolder(const fs::path& inside) {
  if (::geteuid() != 0) return "/";
  const fs::path folder = inside / "foreign";
  // An existing folder is no error here, which matters when running as root: the refusal test
  // calls this once for the expected text and again to plant.
  fs::create_directory(folder);
  if (::chown(folder.c_str(), 65534, 65534) != 0) throw std::runtime_error("chown failed");
  return folder;
}

TEST_F(SketchFolderTest, EachRunGetsAFreshPrivateFolderRemovedAfterwards) {
  std::string firstPath;
  {
    const SketchFolder first = created();
    const SketchFolder second = created();
    firstPath = first.path();
    const fs::path folder = first.path();
    EXPECT_EQ(folder.filename(), "voltwise_sketch");
    EXPECT_EQ(folder.parent_path().parent_path(), runtimeDir() / "voltwise");
    EXPECT_EQ(folder.parent_path().filename().string().rfind("run-", 0), 0U);
    EXPECT_NE(second.path(), first.path());
    EXPECT_EQ(modeOf(folder.parent_path()), fs::perms::owner_all);
    EXPECT_EQ(modeOf(folder), fs::perms::owner_all);

    const std::string code = "// 点亮 LED ✓\r\nvoid setup(){}\n";
    ASSERT_TRUE(first.write_sketch(code).ok());
    EXPECT_EQ(readFile(folder / "voltwise_sketch.ino"), code);
    EXPECT_EQ(modeOf(folder / "voltwise_sketch.ino"),
              fs::perms::owner_read | fs::perms::owner_write);
    // A file that write_sketch() did not make, so removal has to clear more than the sketch.
    std::ofstream(folder / "left-by-the-tool.txt") << "x";
  }
  EXPECT_FALSE(fs::exists(fs::path(firstPath).parent_path()));
  // The app's folder itself must outlast the runs: is_empty() would throw if it were gone.
  EXPECT_TRUE(fs::is_empty(runtimeDir() / "voltwise"));
}

TEST_F(SketchFolderTest, RuntimeFolderFirstThenCacheFolderThenHomeCache) {
  struct Case {
    const char* name;
    const char* runtime;  // nullptr: unset
    const char* cache;
    const char* home;
    const char* base;  // relative to the test's folder
  };
  const Case cases[] = {
      {"runtime folder", "runtime", "cache", "home", "runtime"},
      {"no runtime folder", nullptr, "cache", "home", "cache"},
      {"relative runtime folder is ignored", "", "cache", "home", "cache"},
      {"neither", nullptr, nullptr, "home", "home/.cache"},
  };
  fs::create_directories(tempDir() / "home");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto setOrUnset = [&](const char* name, const char* value) {
      if (!value) return unsetEnv(name);
      // An empty string in the table stands for a relative path: the third case sets
      // XDG_RUNTIME_DIR to "relative/folder" and expects the cache folder to be used.
      setEnv(name, *value ? (tempDir() / value).string() : std::string("relative/folder"));
    };
    setOrUnset("XDG_RUNTIME_DIR", c.runtime);
    setOrUnset("XDG_CACHE_HOME", c.cache);
    setOrUnset("HOME", c.home);
    const SketchFolder folder = created();
    EXPECT_EQ(fs::path(folder.path()).parent_path().parent_path(), tempDir() / c.base / "voltwise");
  }
}

TEST_F(SketchFolderTest, RefusesLinksAndFoldersOfOtherUsers) {
  const fs::path elsewhere = tempDir() / "elsewhere";
  fs::create_directories(elsewhere);
  struct Case {
    const char* name;
    std::function<fs::path()> plant;  // sets the scene; gives the runtime folder to use
    std::string refusal;
  };
  const fs::path runtime = runtimeDir();
  const fs::path linkedRuntime = tempDir() / "linked-runtime";
  const Case cases[] = {
      {"runtime folder is a link",
       [&] {
         fs::create_directory_symlink(elsewhere, linkedRuntime);
         return linkedRuntime;
       },
       linkedRuntime.string() + " is a link, not a folder"},
      {"link planted where the app's folder goes",
       [&] {
         fs::create_directory_symlink(elsewhere, runtime / "voltwise");
         return runtime;
       },
       (runtime / "voltwise").string() + " is a link, not a folder"},
      {"file where the app's folder goes",
       [&] {
         std::ofstream(runtime / "voltwise") << "x";
         return runtime;
       },
       "Not a directory (os error 20)"},
      {"runtime folder of another user", [&] { return foreignOwnedFolder(tempDir()); },
       foreignOwnedFolder(tempDir()).string() + " belongs to another user"},
  };
  std::vector<Case> all(std::begin(cases), std::end(cases));
  // Only root can hand a folder to another user.
  if (::geteuid() == 0) {
    all.push_back({"app's folder of another user",
                   [&] {
                     fs::create_directory(runtime / "voltwise");
                     if (::chown((runtime / "voltwise").c_str(), 65534, 65534) != 0)
                       throw std::runtime_error("chown failed");
                     return runtime;
                   },
                   (runtime / "voltwise").string() + " belongs to another user"});
  }
  for (const Case& c : all) {
    SCOPED_TRACE(c.name);
    // Clears what the case before left there. Given a link, remove_all() removes the link and not
    // its target, so elsewhere is still there for the check below.
    fs::remove_all(runtime / "voltwise");
    setEnv("XDG_RUNTIME_DIR", c.plant().string());
    EXPECT_EQ(refusal(), c.refusal);
    EXPECT_TRUE(fs::is_empty(elsewhere)) << "something was made through the link";
  }
}

// The app's folder is kept between runs: one that others may write into (left by an earlier
// version, or made under a loose umask) is made private again before a run goes into it.
TEST_F(SketchFolderTest, AnAppFolderOpenToOthersIsMadePrivate) {
  // Modes 0777, 0770 and 0704: access for everyone, for the group, and mere reading by others must
  // each end as 0700.
  for (const fs::perms open : {fs::perms::all, fs::perms::owner_all | fs::perms::group_all,
                               fs::perms::owner_all | fs::perms::others_read}) {
    fs::remove_all(runtimeDir() / "voltwise");
    fs::create_directory(runtimeDir() / "voltwise");
    // A separate step, because the umask takes bits from the mode of a new folder but does not
    // affect this call.
    fs::permissions(runtimeDir() / "voltwise", open);
    const SketchFolder folder = created();
    EXPECT_EQ(modeOf(runtimeDir() / "voltwise"), fs::perms::owner_all);
  }
}

TEST_F(SketchFolderTest, LinkPlantedWhereTheSketchGoesIsRefusedNotFollowed) {
  const fs::path victim = tempDir() / "victim.txt";
  std::ofstream(victim) << "precious";
  const SketchFolder folder = created();
  // Planted after create(), since the folder must exist first; write_sketch() then meets a link
  // under the very name it wants to make.
  fs::create_symlink(victim, fs::path(folder.path()) / "voltwise_sketch.ino");
  const Result<void> written = folder.write_sketch("overwritten?");
  ASSERT_FALSE(written.ok());
  // The link itself is the entry in the way, hence EEXIST; a write that followed it would have
  // replaced "precious" in the target.
  EXPECT_EQ(written.error(), systemErrorText(EEXIST));
  EXPECT_EQ(readFile(victim), "precious");
}

}  // namespace
}  // namespace voltwise::host
