// Run against a real Secret Service (see testing/with-keyring.sh) and with no session bus.
#include "secrets/secret_service_store.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "secrets/key_protection.h"
#include "secrets/sealed_file_store.h"
#include "toolchain/testing/fake_arduino_cli.h"

namespace voltwise::host {
namespace {

using testing::TempDir;

constexpr std::string_view kKey = "sk-proj-4Fh7Kd0QpX2r";

TEST(WithSecretService, KeepsTheKeyAsAnItemNamedByARandomId) {
  SecretServiceStore store;
  const std::optional<std::string> id = store.keep(kKey);
  ASSERT_TRUE(id);
  EXPECT_EQ(id->size(), 32u);
  EXPECT_EQ(id->find(kKey), std::string::npos);
  EXPECT_EQ(store.recover(*id), kKey);

  // A new key replaces the item: the earlier reference then reveals nothing.
  const std::optional<std::string> next = store.keep("sk-proj-next");
  ASSERT_TRUE(next);
  EXPECT_NE(*next, *id);
  EXPECT_EQ(store.recover(*next), "sk-proj-next");
  EXPECT_EQ(store.recover(*id), std::nullopt);

  // The learner removed the key: no reference reveals it any more.
  store.forgetAll();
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

TEST(WithoutSecretService, TheSealedBlobTakesOver) {
  TempDir dir;
  SecretServiceStore service;
  SealedFileStore sealed(dir.path() / "voltwise" / "sealing.key");
  EXPECT_EQ(service.keep(kKey), std::nullopt);
  EXPECT_EQ(service.recover("0123456789abcdef0123456789abcdef"), std::nullopt);

  KeyProtection protection{&service, &sealed};
  const std::string stored = protection.protect(kKey).value();
  EXPECT_TRUE(stored.starts_with("vw-secret:1:sealed:")) << stored;
  EXPECT_EQ(stored.find(kKey), std::string::npos);
  EXPECT_EQ(protection.reveal(stored), kKey);
}

}  // namespace
}  // namespace voltwise::host
