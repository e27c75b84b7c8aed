/*
 * Each typed reader hands read() a predicate and the words for what it expects, then turns a null
 * pointer into an empty value. A command can therefore read all its arguments in a row and test
 * ok() once before it acts. The first failure is kept in failure_, which makes every later read()
 * return at once.
 */
#include "commands/arguments.h"

namespace voltwise::host {

namespace {

using Json = nlohmann::ordered_json;

std::string describe(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return "boolean `" + value.dump() + "`";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
      return "number `" + value.dump() + "`";
    case Json::value_t::array:
      return "array";
    case Json::value_t::object:
      return "object";
    default:
      return "value";
  }
}

bool isText(const Json& value) {
  return value.is_string();
}

bool isTextOrNull(const Json& value) {
  return value.is_string() || value.is_null();
}

// The JSON parser stores integers from 0 up as unsigned, so 7 fits while -1 and 7.0 do not. A
// value built in C++ from a signed int is not unsigned and is turned down too.
bool isWholeNumber(const Json& value) {
  return value.is_number_unsigned();
}

bool isAnything(const Json&) {
  return true;
}

}  // namespace

Failure unknownCommand(std::string_view name) {
  return {Failure::invalidCall, "Command " + std::string(name) + " not found"};
}

Arguments::Arguments(std::string_view name, const Json& args, Wording wording)
    : name_(name), args_(args), wording_(wording) {}

// The pointer returned leads into the caller's JSON, which is held by reference and must outlive
// this object.
const Json* Arguments::read(const char* key, bool required, bool (*fits)(const Json&),
                            std::string_view expected) {
  // With "code" read first, {"core":5} is reported as a missing code, not as a wrong core.
  if (failure_) return nullptr;
  const auto it = args_.find(key);  // end() for arguments that are not an object
  if (it == args_.end()) {
    if (required) fail(key, "command " + name_ + " missing required key " + key);
    return nullptr;
  }
  if (fits(*it)) return &*it;
  fail(key, (wording_ == Wording::namesTheValue ? "invalid type: " + describe(*it) + ", " : "") +
                "expected " + std::string(expected));
  return nullptr;
}

// A given "" and a failed read look the same here; only ok() tells them apart.
std::string Arguments::text(const char* key) {
  const Json* value = read(key, true, isText, "a string");
  return value ? value->get<std::string>() : "";
}

// Null passes the check, so {"port":null} and no port both give nothing, while {"port":5} sets the
// failure.
std::optional<std::string> Arguments::textOrNull(const char* key) {
  const Json* value = read(key, false, isTextOrNull, "a string or null");
  if (!value || value->is_null()) return std::nullopt;
  return value->get<std::string>();
}

std::string Arguments::textIfGiven(const char* key) {
  const Json* value = read(key, false, isText, "a string");
  return value ? value->get<std::string>() : "";
}

std::uint64_t Arguments::wholeNumber(const char* key) {
  const Json* value = read(key, true, isWholeNumber, "a whole number");
  return value ? value->get<std::uint64_t>() : 0;
}

// Every kind fits and the key is optional, so this read never sets a failure itself.
const Json* Arguments::given(const char* key) {
  const Json* value = read(key, false, isAnything, "");
  return value && !value->is_null() ? value : nullptr;
}

void Arguments::fail(std::string_view key, std::string_view reason) {
  if (failure_) return;
  failure_ = Failure{Failure::invalidCall, "invalid args `" + std::string(key) + "` for command `" +
                                               name_ + "`: " + std::string(reason)};
}

}  // namespace voltwise::host
