/*
 * Keeps each secret as an item of its own in the Secret Service, through libsecret, under a random
 * id stored as the item's attribute. keep() makes the id and hands it back as the payload,
 * recover() looks the item up by it, and forgetAllBut() lists the items of the schema and clears
 * the others. The three share the schema, which decides what counts as an item of this app. The
 * libsecret calls are synchronous, so a caller waits until the service has answered.
 */
#include "secrets/secret_service_store.h"

#include <libsecret/secret.h>
#include <sodium.h>

#include <array>
#include <iostream>

namespace voltwise::host {

namespace {

// Built on the first call and kept for the life of the program, so the pointer stays valid. The
// zeroed entry after "id" ends the attribute list.
const SecretSchema* apiKeySchema() {
  static const SecretSchema schema = [] {
    SecretSchema made{};  // the reserved members zeroed
    made.name = "com.halden.voltwise-ide.ApiKey";
    // Without SECRET_SCHEMA_DONT_MATCH_NAME the schema's name is part of every match, so a search
    // with no attributes still finds only items stored under it.
    made.flags = SECRET_SCHEMA_NONE;
    made.attributes[0] = {"id", SECRET_SCHEMA_ATTRIBUTE_STRING};
    return made;
  }();
  return &schema;
}

std::string randomId() {
  std::array<unsigned char, 16> bytes{};
  randombytes_buf(bytes.data(), bytes.size());
  // Two digits for each byte and the closing NUL: 16 bytes need 33 chars and give the 32 digits
  // isId() asks for.
  std::array<char, 2 * bytes.size() + 1> hex{};
  sodium_bin2hex(hex.data(), hex.size(), bytes.data(), bytes.size());
  return hex.data();
}

// Ids are ours: 32 lower-case hex digits. Anything else names no item of ours.
bool isId(std::string_view text) {
  return text.size() == 32 && text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// "the Secret Service <what>: <why>"; clears `error`.
Failure failure(std::string_view what, GError*& error) {
  Failure failed{Failure::failed, "the Secret Service " + std::string(what) + ": " +
                                      (error != nullptr ? error->message : "no answer")};
  g_clear_error(&error);
  return failed;
}

void reportAndClear(std::string_view what, GError*& error) {
  std::cerr << "voltwise: " << failure(what, error).message << "\n";
}

}  // namespace

Result<std::string> SecretServiceStore::keep(std::string_view secret) {
  // Must come before randomId() draws its bytes. It gives 1 when the library is already
  // initialised, so only a negative result is a failure.
  if (sodium_init() < 0) return Failure{Failure::failed, "the key's random id cannot be made"};
  const std::string id = randomId();
  // A string_view need not end in NUL, which c_str() provides for libsecret.
  const std::string text(secret);
  GError* error = nullptr;
  if (!secret_password_store_sync(apiKeySchema(), SECRET_COLLECTION_DEFAULT, "Voltwise AI key",
                                  text.c_str(), nullptr, &error, "id", id.c_str(), nullptr)) {
    return failure("did not keep the key", error);
  }
  return id;
}

std::optional<std::string> SecretServiceStore::recover(std::string_view payload) {
  if (!isId(payload)) return std::nullopt;
  const std::string id(payload);
  GError* error = nullptr;
  gchar* secret =
      secret_password_lookup_sync(apiKeySchema(), nullptr, &error, "id", id.c_str(), nullptr);
  if (error != nullptr) reportAndClear("did not give the key back", error);
  // Null without an error means that no item has this id; that case is not reported.
  if (secret == nullptr) return std::nullopt;
  std::string result(secret);
  secret_password_free(secret);
  return result;
}

Result<void> SecretServiceStore::forgetAllBut(std::string_view kept) {
  GError* error = nullptr;
  // No attribute is named before the closing null, so every item of the schema matches; without
  // SECRET_SEARCH_ALL only one match would come back.
  GList* found =
      secret_password_search_sync(apiKeySchema(), SECRET_SEARCH_ALL, nullptr, &error, nullptr);
  if (error != nullptr) return failure("did not list the app's keys", error);
  Result<void> result;
  // The first failure ends the loop and leaves the items after it in place, so `error` is still
  // null at each clear.
  for (GList* item = found; item != nullptr && result.ok(); item = item->next) {
    GHashTable* attributes = secret_retrievable_get_attributes(SECRET_RETRIEVABLE(item->data));
    const auto* id = static_cast<const char*>(g_hash_table_lookup(attributes, "id"));
    // Clearing removes nothing, and says nothing, when the item is in a locked keyring.
    if (id != nullptr && kept != id &&
        !secret_password_clear_sync(apiKeySchema(), nullptr, &error, "id", id, nullptr)) {
      result = error != nullptr
                   ? failure("did not remove a key", error)
                   : Failure{Failure::failed,
                             "the Secret Service did not remove a key: the keyring is locked"};
    }
    // `id` points into this table, so the table is released only after the clear has used it.
    g_hash_table_unref(attributes);
  }
  g_list_free_full(found, g_object_unref);
  return result;
}

}  // namespace voltwise::host
