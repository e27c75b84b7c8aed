#include "secrets/key_protection.h"

#include <gtest/gtest.h>

#include <map>

namespace voltwise::host {
namespace {

// A store that keeps secrets in memory, or refuses every key when `refuses` is set.
class MemoryStore final : public SecretStore {
 public:
  MemoryStore(std::string kind, bool refuses = false) : kind_(std::move(kind)), refuses_(refuses) {}
  std::string_view kind() const override { return kind_; }
  std::optional<std::string> keep(std::string_view secret) override {
    if (refuses_) return std::nullopt;
    const std::string payload = "item" + std::to_string(kept_.size());
    kept_[payload] = secret;
    return payload;
  }
  std::optional<std::string> recover(std::string_view payload) override {
    const auto found = kept_.find(std::string(payload));
    return found == kept_.end() ? std::nullopt : std::optional(found->second);
  }
  void forgetAll() override { kept_.clear(); }

 private:
  std::string kind_;
  bool refuses_;
  std::map<std::string, std::string> kept_;
};

TEST(KeyProtection, TheFirstStoreThatKeepsTheKeyNamesItInTheReference) {
  MemoryStore service("service"), sealed("sealed"), refusing("service", true);
  KeyProtection preferred{&service, &sealed};
  EXPECT_EQ(preferred.protect("sk-live-1"), "vw-secret:1:service:item0");
  EXPECT_EQ(preferred.reveal("vw-secret:1:service:item0"), "sk-live-1");

  KeyProtection fallback{&refusing, &sealed};
  EXPECT_EQ(fallback.protect("sk-live-2"), "vw-secret:1:sealed:item0");
  EXPECT_EQ(fallback.reveal("vw-secret:1:sealed:item0"), "sk-live-2");

  KeyProtection none{&refusing};
  EXPECT_EQ(none.protect("sk-live-3"), std::nullopt);
}

TEST(KeyProtection, ReferencesItCannotFollowRevealNothing) {
  MemoryStore service("service"), sealed("sealed");
  KeyProtection protection{&service, &sealed};
  protection.protect("sk-live-1");
  for (const std::string_view stored :
       {"sk-live-1", "", "vw-secret:1:", "vw-secret:1:service", "vw-secret:2:service:item0",
        "vw-secret:1:wallet:item0", "vw-secret:1:sealed:item0", "vw-secret:1:service:item9"}) {
    EXPECT_EQ(protection.reveal(stored), std::nullopt) << stored;
  }
}

TEST(KeyProtection, ForgettingRemovesTheKeyFromEveryStore) {
  MemoryStore service("service"), sealed("sealed"), refusing("service", true);
  KeyProtection preferred{&service, &sealed};
  KeyProtection fallback{&refusing, &sealed};
  const std::string inService = preferred.protect("sk-live-1").value();
  const std::string inSealed = fallback.protect("sk-live-2").value();
  preferred.forget();
  EXPECT_EQ(preferred.reveal(inService), std::nullopt);
  EXPECT_EQ(preferred.reveal(inSealed), std::nullopt);
}

}  // namespace
}  // namespace voltwise::host
