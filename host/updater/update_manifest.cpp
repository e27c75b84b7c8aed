/*
 * Turns the manifest's text into checked values in two stages: parsing accepts the document and
 * its version, and a later lookup takes one platform's entry from the JSON kept in `raw`. A
 * manifest with no package for this platform therefore still parses, and its version can be
 * compared first. Bad input comes back as a Failure with a readable reason.
 */
#include "updater/update_manifest.h"

namespace voltwise::host {

namespace {

using Json = nlohmann::ordered_json;

// Manifests are a few levels deep; anything deeper is not one (and must not exhaust the stack).
constexpr int kMaxDepth = 16;

std::string textOr(const Json& object, const char* key, std::string fallback) {
  // An absent key and a value of another type, such as null or a number, both give the fallback.
  const auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : fallback;
}

}  // namespace

Result<UpdateManifest> parseUpdateManifest(std::string_view text) {
  // The last argument turns parse exceptions off: malformed text gives a discarded value, which
  // the next check catches.
  const Json manifest = Json::parse(
      text, [](int depth, Json::parse_event_t, Json&) { return depth <= kMaxDepth; }, false);
  if (manifest.is_discarded() || !manifest.is_object()) {
    return Failure{Failure::failed, "the update manifest is not a JSON object"};
  }
  const auto version = manifest.find("version");
  if (version == manifest.end() || !version->is_string()) {
    return Failure{Failure::failed, "the update manifest has no version"};
  }
  std::string versionText = version->get<std::string>();
  // "v0.3.3" is kept as "0.3.3", the form later compared with the signed version. Messages quote
  // the text as it was given.
  if (versionText.starts_with('v')) versionText.erase(0, 1);
  const std::optional<SemanticVersion> parsed = parseSemanticVersion(versionText);
  if (!parsed) {
    return Failure{Failure::failed, "the update manifest's version \"" +
                                        version->get<std::string>() +
                                        "\" is not a semantic version"};
  }
  return UpdateManifest{*parsed, versionText, textOr(manifest, "notes", ""),
                        textOr(manifest, "pub_date", ""), manifest};
}

Result<PlatformPackage> platformPackage(const UpdateManifest& manifest,
                                        std::string_view platformKey) {
  const std::string key(platformKey);
  const auto platforms = manifest.raw.find("platforms");
  // The order matters: operator[] on a const object requires the key to exist, so contains() has
  // to come before it.
  if (platforms == manifest.raw.end() || !platforms->is_object() || !platforms->contains(key) ||
      !(*platforms)[key].is_object()) {
    return Failure{Failure::failed, "the update manifest offers nothing for " + key};
  }
  const Json& entry = (*platforms)[key];
  const std::string url = textOr(entry, "url", "");
  const std::string signature = textOr(entry, "signature", "");
  if (url.empty())
    return Failure{Failure::failed, "the update manifest's " + key + " entry has no url"};
  if (signature.empty()) {
    return Failure{Failure::failed, "the update manifest's " + key + " entry has no signature"};
  }
  return PlatformPackage{url, signature};
}

}  // namespace voltwise::host
