#include "secrets/key_protection.h"

#include <gtest/gtest.h>

#include <map>

#include "common/testing/results.h"

namespace voltwise::host {
namespace {

using testing::failureOf;
using testing::valueOf;

// A store that keeps secrets in memory, or refuses every key when `refuses` is set.
class MemoryStore final : public SecretStore {
 public:
  MemoryStore(std::string kind, bool refuses = false) : kind_(std::move(kind)), refuses_(refuses) {}
  // Set: the store cannot be reached any more, so it removes nothing.
  std::optional<std::string> unreachable;
  std::string_view kind() const override { return kind_; }
  Result<std::string> keep(std::string_view secret) override {
    if (refuses_) return Failure{Failure::failed, "refused"};
    const std::string payload = "item" + std::to_string(kept_.size());
    kept_[payload] = secret;
    return payload;
  }
  std::optional<std::string> recover(std::string_view payload) override {
    const auto found = kept_.find(std::string(payload));
    return found == kept_.end() ? std::nullopt : std::optional(found->second);
  }
  Result<void> forgetAllBut(std::string_view kept) override {
    if (unreachable) return Failure{Failure::failed, *unreachable};
    std::erase_if(kept_, [kept](const auto& item) { return item.first != kept; });
    return {};
  }

 private:
  std::string kind_;
  bool refuses_;
  std::map<std::string, std::string> kept_;
};

TEST(KeyProtection, TheFirstStoreThatKeepsTheKeyNamesItInTheReference) {
  MemoryStore service("service"), sealed("sealed"), refusing("service", true);
  KeyProtection preferred{&service, &sealed};
  EXPECT_EQ(valueOf(preferred.protect("sk-live-1")), "vw-secret:1:service:item0");
  EXPECT_EQ(preferred.reveal("vw-secret:1:service:item0"), "sk-live-1");

  KeyProtection fallback{&refusing, &sealed};
  EXPECT_EQ(valueOf(fallback.protect("sk-live-2")), "vw-secret:1:sealed:item0");
  EXPECT_EQ(fallback.reveal("vw-secret:1:sealed:item0"), "sk-live-2");

  KeyProtection none{&refusing};
  EXPECT_EQ(valueOf(none.protect("sk-live-3")), std::nullopt);
}

TEST(KeyProtection, ReferencesItCannotFollowRevealNothing) {
  MemoryStore service("service"), sealed("sealed");
  KeyProtection protection{&service, &sealed};
  ASSERT_TRUE(protection.protect("sk-live-1").ok());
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
  EXPECT_EQ(failureOf(preferred.forget(inService, "")), std::nullopt);
  EXPECT_EQ(preferred.reveal(inService), std::nullopt);
  EXPECT_EQ(preferred.reveal(inSealed), std::nullopt);
}

// A new key is stored by the page after it was protected, and that store may be refused: until
// the page says which reference it now holds, the earlier key still opens.
TEST(KeyProtection, EarlierKeysGoOnlyOnceThePageKeepsTheNewReference) {
  MemoryStore service("service"), sealed("sealed"), refusing("service", true);
  KeyProtection preferred{&service, &sealed};
  KeyProtection fallback{&refusing, &sealed};
  const std::string first = preferred.protect("sk-live-1").value();
  const std::string second = preferred.protect("sk-live-2").value();
  const std::string sealedOne = fallback.protect("sk-live-3").value();
  EXPECT_EQ(preferred.reveal(first), "sk-live-1");

  EXPECT_EQ(failureOf(preferred.forget("", second)), std::nullopt);
  EXPECT_EQ(preferred.reveal(first), std::nullopt);
  EXPECT_EQ(preferred.reveal(sealedOne), std::nullopt);
  EXPECT_EQ(preferred.reveal(second), "sk-live-2");
}

// A store that cannot be reached removes nothing: that fails the call when the key the page drops
// is in it, and is only reported when it can hold earlier keys only.
TEST(KeyProtection, ForgettingFailsWhenTheDroppedKeyMayStillBeKept) {
  struct Case {
    const char* name;
    bool droppedInService;  // else sealed
    bool keepsNewInSealed;  // the page keeps a new sealed key
    std::optional<std::string> failure;
  };
  const Case cases[] = {
      {"the dropped key is in the store", true, false, "locked"},
      {"the dropped key is in another store", false, false, std::nullopt},
      {"the page stored a new key", true, true, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryStore service("service"), sealed("sealed"), refusing("service", true);
    KeyProtection protection{&service, &sealed};
    KeyProtection fallback{&refusing, &sealed};
    const std::string dropped = (c.droppedInService ? protection : fallback).protect("k1").value();
    const std::string kept = fallback.protect("k2").value();
    service.unreachable = "locked";
    EXPECT_EQ(failureOf(protection.forget(c.keepsNewInSealed ? "" : dropped,
                                          c.keepsNewInSealed ? kept : "")),
              c.failure);
    EXPECT_EQ(protection.reveal(kept), c.keepsNewInSealed ? std::optional("k2") : std::nullopt);
  }
}

}  // namespace
}  // namespace voltwise::host
