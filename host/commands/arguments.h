// The one reader of a call's JSON arguments, for the commands and the facilities alike, and the
// one place that words what is wrong with a call. Arguments are read in the order the call's record
// lists them; the first problem becomes the call's failure (category invalidCall),
// "invalid args `<key>` for command `<name>`: <reason>", and later reads give nothing.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace voltwise::host {

// A call whose name the host does not know: "Command <name> not found".
Failure unknownCommand(std::string_view name);

class Arguments {
 public:
  // How a value of the wrong kind is worded. The commands name what they were given
  // ("invalid type: number `7`, expected a string"); the facilities say only what they expect
  // ("expected a string").
  enum class Wording { namesTheValue, expectationOnly };

  Arguments(std::string_view name, const nlohmann::ordered_json& args, Wording wording);

  // A text that must be there: "" when it is missing or not a text.
  std::string text(const char* key);
  // A text or null that may be left out: nothing when it is absent or null.
  std::optional<std::string> textOrNull(const char* key);
  // A text that may be left out (but is never null): "" when it is absent.
  std::string textIfGiven(const char* key);
  // A whole number from 0 that must be there: 0 when it is missing or not one.
  std::uint64_t wholeNumber(const char* key);
  // The value under `key` for a caller that checks it itself (reporting with fail()), or nothing
  // when it is absent or null.
  const nlohmann::ordered_json* given(const char* key);
  // Makes `reason` what is wrong with `key`, unless something is wrong already.
  void fail(std::string_view key, std::string_view reason);

  bool ok() const { return !failure_; }
  // What is wrong with the call; only when !ok().
  const Failure& failure() const { return *failure_; }

 private:
  // The value under `key` when it is there and of a kind `fits` accepts; otherwise nothing, with
  // the failure set when it is missing (and required) or of another kind than `expected`.
  const nlohmann::ordered_json* read(const char* key, bool required,
                                     bool (*fits)(const nlohmann::ordered_json&),
                                     std::string_view expected);

  std::string name_;
  const nlohmann::ordered_json& args_;
  Wording wording_;
  std::optional<Failure> failure_;
};

}  // namespace voltwise::host
