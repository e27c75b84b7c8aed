// Run against a real Secret Service (see testing/with-keyring.sh) and with no session bus.
#include "secrets/secret_service_store.h"

#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include <filesystem>

#include "common/testing/results.h"
#include "common/testing/test_folders.h"
#include "secrets/key_protection.h"
#include "secrets/sealed_file_store.h"

namespace voltwise::host {
namespace {

using testing::failureOf;
using testing::TempDir;
using testing::valueOf;

constexpr std::string_view kKey = "sk-proj-4Fh7Kd0QpX2r";

TEST(WithSecretService, KeepsTheKeyAsAnItemNamedByARandomId) {
  SecretServiceStore store;
  const std::optional<std::string> id = valueOf(store.keep(kKey));
  ASSERT_TRUE(id);
  EXPECT_EQ(id->size(), 32u);
  EXPECT_EQ(id->find(kKey), std::string::npos);
  EXPECT_EQ(store.recover(*id), kKey);

  // A new key is an item of its own; the earlier one stays until the page holds the new
  // reference, and then goes.
  const std::optional<std::string> next = valueOf(store.keep("sk-proj-next"));
  ASSERT_TRUE(next);
  EXPECT_NE(*next, *id);
  EXPECT_EQ(store.recover(*next), "sk-proj-next");
  EXPECT_EQ(store.recover(*id), kKey);
  EXPECT_EQ(failureOf(store.forgetAllBut(*next)), std::nullopt);
  EXPECT_EQ(store.recover(*id), std::nullopt);
  EXPECT_EQ(store.recover(*next), "sk-proj-next");

  // The learner removed the key: no reference reveals it any more.
  EXPECT_EQ(failureOf(store.forgetAllBut("")), std::nullopt);
  EXPECT_EQ(store.recover(*next), std::nullopt);

  for (const std::string_view unknown :
       {"0123456789abcdef0123456789abcdef", "", "*", "0123456789ABCDEF0123456789ABCDEF"}) {
    EXPECT_EQ(store.recover(unknown), std::nullopt) << unknown;
  }
}

TEST(WithSecretService, ProtectionPrefersTheSecretService) {
  TempDir dir;
  SecretServiceStore service;
  SealedFileStore sealed(dir.path() / "voltwise" / "sealing.key");
  KeyProtection protection{&service, &sealed};
  const std::string stored = protection.protect(kKey).value();
  EXPECT_TRUE(stored.starts_with("vw-secret:1:service:")) << stored;
  EXPECT_EQ(protection.reveal(stored), kKey);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "voltwise"));  // no sealing key was needed
}

// The keyring was locked after the key went into it: removing the key fails, and says so.
TEST(WithSecretService, ForgettingAKeyInALockedKeyringFails) {
  SecretServiceStore store;
  const std::optional<std::string> id = valueOf(store.keep(kKey));
  ASSERT_TRUE(id);
  GError* error = nullptr;
  SecretService* service =
      secret_service_get_sync(SECRET_SERVICE_LOAD_COLLECTIONS, nullptr, &error);
  ASSERT_NE(service, nullptr) << error->message;
  SecretCollection* collection = secret_collection_for_alias_sync(
      service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error);
  ASSERT_NE(collection, nullptr) << error->message;
  GList* locking = g_list_append(nullptr, collection);
  ASSERT_GE(secret_service_lock_sync(service, locking, nullptr, nullptr, &error), 1);
  g_list_free(locking);

  TempDir dir;
  SealedFileStore sealed(dir.path() / "voltwise" / "sealing.key");
  KeyProtection protection{&store, &sealed};
  const std::optional<std::string> failure =
      failureOf(protection.forget("vw-secret:1:service:" + *id, ""));
  EXPECT_EQ(failure, "the Secret Service did not remove a key: the keyring is locked");
  g_object_unref(collection);
  g_object_unref(service);
}

TEST(WithoutSecretService, TheSealedBlobTakesOver) {
  TempDir dir;
  SecretServiceStore service;
  SealedFileStore sealed(dir.path() / "voltwise" / "sealing.key");
  EXPECT_EQ(valueOf(service.keep(kKey)), std::nullopt);
  EXPECT_EQ(service.recover("0123456789abcdef0123456789abcdef"), std::nullopt);

  KeyProtection protection{&service, &sealed};
  const std::string stored = protection.protect(kKey).value();
  EXPECT_TRUE(stored.starts_with("vw-secret:1:sealed:")) << stored;
  EXPECT_EQ(stored.find(kKey), std::string::npos);
  EXPECT_EQ(protection.reveal(stored), kKey);
}

// With no Secret Service to ask, removing a key kept there fails: it may still be in the
// keyring. A sealed key is removed all the same.
TEST(WithoutSecretService, ForgettingFailsOnlyForAKeyKeptThere) {
  TempDir dir;
  SecretServiceStore service;
  SealedFileStore sealed(dir.path() / "voltwise" / "sealing.key");
  KeyProtection protection{&service, &sealed};
  const std::string inSealed = protection.protect(kKey).value();

  const std::optional<std::string> failure =
      failureOf(protection.forget("vw-secret:1:service:0123456789abcdef0123456789abcdef", ""));
  ASSERT_TRUE(failure);
  EXPECT_TRUE(failure->starts_with("the Secret Service did not list the app's keys: ")) << *failure;
  EXPECT_EQ(failureOf(protection.forget(inSealed, "")), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "voltwise" / "sealing.key"));
}

}  // namespace
}  // namespace voltwise::host
