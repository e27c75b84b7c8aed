#include "secrets/sealed_file_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "common/testing/results.h"
#include "common/testing/test_folders.h"

namespace voltwise::host {
namespace {

namespace fs = std::filesystem;
using testing::failureOf;
using testing::TempDir;
using testing::valueOf;

constexpr std::string_view kKey = "sk-ant-api03-Zq9xLm2Wv8Tn";

mode_t modeOf(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

TEST(SealedFileStore, SealsWithAPrivateKeyFileAndOpensAgain) {
  TempDir dir;
  const fs::path keyFile = dir.path() / "config" / "voltwise" / "sealing.key";
  SealedFileStore store(keyFile);
  const std::optional<std::string> payload = valueOf(store.keep(kKey));
  ASSERT_TRUE(payload);
  EXPECT_EQ(payload->find(kKey), std::string::npos);
  EXPECT_EQ(modeOf(keyFile.parent_path()), 0700u);
  EXPECT_EQ(modeOf(keyFile), 0600u);
  EXPECT_EQ(fs::file_size(keyFile), 32u);
  EXPECT_EQ(std::distance(fs::directory_iterator(keyFile.parent_path()), {}), 1);  // nothing aside

  // A second copy of the app (a restart) opens it with the same key file; sealing again gives a
  // different payload (a fresh nonce) for the same key.
  SealedFileStore again(keyFile);
  EXPECT_EQ(again.recover(*payload), kKey);
  const std::optional<std::string> second = valueOf(again.keep(kKey));
  ASSERT_TRUE(second);
  EXPECT_NE(*second, *payload);
  EXPECT_EQ(store.recover(*second), kKey);
  EXPECT_EQ(store.recover(store.keep("").value()), "");

  // A blob the page keeps still opens: the sealing key stays.
  EXPECT_EQ(failureOf(store.forgetAllBut(*second)), std::nullopt);
  EXPECT_EQ(store.recover(*second), kKey);

  // The learner removed the key: with the sealing key gone, no blob opens again.
  EXPECT_EQ(failureOf(store.forgetAllBut("")), std::nullopt);
  EXPECT_FALSE(fs::exists(keyFile));
  EXPECT_EQ(again.recover(*payload), std::nullopt);
  EXPECT_EQ(failureOf(store.forgetAllBut("")), std::nullopt);  // nothing left to remove is fine
}

TEST(SealedFileStore, WhatItCannotOpenRevealsNothing) {
  TempDir dir;
  SealedFileStore store(dir.path() / "a" / "sealing.key");
  const std::string payload = store.keep(kKey).value();
  std::string flipped = payload;
  flipped[30] = flipped[30] == 'A' ? 'B' : 'A';
  const std::pair<const char*, std::string> cases[] = {
      {"a damaged blob", flipped},
      {"cut short", payload.substr(0, 20)},
      {"not Base64", "!!not base64!!"},
      {"empty", ""},
  };
  for (const auto& [name, text] : cases) EXPECT_EQ(store.recover(text), std::nullopt) << name;

  // Another computer (another key file), or this one after the key file was removed: nothing,
  // and looking does not make a new key file.
  SealedFileStore elsewhere(dir.path() / "b" / "sealing.key");
  EXPECT_EQ(elsewhere.recover(payload), std::nullopt);
  EXPECT_FALSE(fs::exists(dir.path() / "b"));
  ASSERT_TRUE(elsewhere.keep("other").ok());
  EXPECT_EQ(elsewhere.recover(payload), std::nullopt);
}

TEST(SealedFileStore, RefusesAKeyFileOthersCouldReadOrALinkToOne) {
  TempDir dir;
  const fs::path real = dir.path() / "real" / "sealing.key";
  SealedFileStore owner(real);
  const std::string payload = owner.keep(kKey).value();

  const fs::path linked = dir.path() / "linked" / "sealing.key";
  fs::create_directories(linked.parent_path());
  fs::create_symlink(real, linked);
  SealedFileStore throughLink(linked);
  EXPECT_EQ(throughLink.recover(payload), std::nullopt);
  EXPECT_EQ(valueOf(throughLink.keep(kKey)),
            std::nullopt);  // the link is neither followed nor replaced
  EXPECT_TRUE(fs::is_symlink(linked));

  fs::permissions(real, fs::perms::group_read, fs::perm_options::add);
  EXPECT_EQ(owner.recover(payload), std::nullopt);
  EXPECT_EQ(valueOf(owner.keep(kKey)), std::nullopt);

  const fs::path shortKey = dir.path() / "short" / "sealing.key";
  fs::create_directories(shortKey.parent_path());
  std::ofstream(shortKey) << "too short";
  fs::permissions(shortKey, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(valueOf(SealedFileStore(shortKey).keep(kKey)), std::nullopt);
}

}  // namespace
}  // namespace voltwise::host
