#include "secrets/dpapi_store.h"

#include <gtest/gtest.h>
#include <windows.h>
// After windows.h:
#include <shlobj.h>

#include <fstream>
#include <random>

#include "common/testing/results.h"
#include "common/testing/test_folders.h"
#include "secrets/platform_stores.h"

namespace voltwise::host {
namespace {

namespace fs = std::filesystem;
using testing::failureOf;
using testing::TempDir;
using testing::valueOf;

constexpr std::string_view kKey = "sk-ant-api03-Zq9xLm2Wv8Tn";

TEST(DpapiStore, ProtectsForThisUserAndOpensAgain) {
  TempDir dir;
  const fs::path entropyFile = dir.path() / "local" / "voltwise" / "secret-entropy";
  DpapiStore store(entropyFile);
  const std::optional<std::string> payload = valueOf(store.keep(kKey));
  ASSERT_TRUE(payload);
  EXPECT_EQ(payload->find(kKey), std::string::npos);
  EXPECT_EQ(payload->find_first_of("\r\n"), std::string::npos);  // one line, as a reference is
  EXPECT_EQ(fs::file_size(entropyFile), 32u);
  EXPECT_EQ(std::distance(fs::directory_iterator(entropyFile.parent_path()), {}), 1);

  // A second copy of the app (a restart) opens it with the same entropy file; protecting again
  // gives a different payload for the same key.
  DpapiStore again(entropyFile);
  EXPECT_EQ(again.recover(*payload), kKey);
  const std::optional<std::string> second = valueOf(again.keep(kKey));
  ASSERT_TRUE(second);
  EXPECT_NE(*second, *payload);
  EXPECT_EQ(store.recover(*second), kKey);
  EXPECT_EQ(store.recover(store.keep("").value()), "");

  // A blob the page keeps still opens: the entropy stays.
  EXPECT_EQ(failureOf(store.forgetAllBut(*second)), std::nullopt);
  EXPECT_EQ(store.recover(*second), kKey);

  // The learner removed the key: with the entropy gone, no blob opens again.
  EXPECT_EQ(failureOf(store.forgetAllBut("")), std::nullopt);
  EXPECT_FALSE(fs::exists(entropyFile));
  EXPECT_EQ(again.recover(*payload), std::nullopt);
  EXPECT_EQ(failureOf(store.forgetAllBut("")), std::nullopt);  // nothing left to remove is fine
}

TEST(DpapiStore, WhatItCannotOpenRevealsNothing) {
  TempDir dir;
  DpapiStore store(dir.path() / "a" / "secret-entropy");
  const std::string payload = store.keep(kKey).value();
  // A character of its end, where the protected text and its signature lie.
  std::string flipped = payload;
  char& changed = flipped[payload.size() - 10];
  changed = changed == 'A' ? 'B' : 'A';
  const std::pair<const char*, std::string> cases[] = {
      {"a damaged blob", flipped},
      {"cut short", payload.substr(0, payload.size() / 2)},
      {"not Base64", "!!not base64!!"},
      {"empty", ""},
  };
  for (const auto& [name, text] : cases) EXPECT_EQ(store.recover(text), std::nullopt) << name;

  // Another computer (another entropy file), or this one after the file was removed: nothing,
  // and looking does not make a new file. With an entropy of its own, the system's data
  // protection refuses the blob.
  DpapiStore elsewhere(dir.path() / "b" / "secret-entropy");
  EXPECT_EQ(elsewhere.recover(payload), std::nullopt);
  EXPECT_FALSE(fs::exists(dir.path() / "b"));
  ASSERT_TRUE(elsewhere.keep("other").ok());
  EXPECT_EQ(elsewhere.recover(payload), std::nullopt);
}

TEST(DpapiStore, RefusesAnEntropyFileThatIsNotOne) {
  TempDir dir;
  const fs::path shortFile = dir.path() / "short" / "secret-entropy";
  fs::create_directories(shortFile.parent_path());
  std::ofstream(shortFile) << "too short";
  EXPECT_EQ(failureOf(DpapiStore(shortFile).keep(kKey)),
            "the entropy file " + shortFile.string() +
                " is not a plain file with 32 bytes; it is not used");

  const fs::path folder = dir.path() / "folder" / "secret-entropy";
  fs::create_directories(folder);
  EXPECT_EQ(valueOf(DpapiStore(folder).keep(kKey)), std::nullopt);
}

// The app's own store: the entropy in the user's local application data, under the app's name.
TEST(DpapiStore, TheAppKeepsItsEntropyInTheUsersLocalAppData) {
  const std::string identifier = "voltwise-test-" + std::to_string(std::random_device()());
  PWSTR local = nullptr;
  ASSERT_TRUE(SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &local)));
  const fs::path folder = fs::path(local) / identifier;
  CoTaskMemFree(local);

  const std::vector<std::unique_ptr<SecretStore>> stores = platformSecretStores(identifier);
  ASSERT_EQ(stores.size(), 1u);
  EXPECT_EQ(stores[0]->kind(), "dpapi");
  const std::optional<std::string> payload = valueOf(stores[0]->keep(kKey));
  EXPECT_TRUE(fs::is_regular_file(folder / "secret-entropy"));
  EXPECT_EQ(payload ? stores[0]->recover(*payload) : std::nullopt, kKey);
  EXPECT_EQ(failureOf(stores[0]->forgetAllBut("")), std::nullopt);
  EXPECT_FALSE(fs::exists(folder / "secret-entropy"));
  fs::remove_all(folder);
}

}  // namespace
}  // namespace voltwise::host
