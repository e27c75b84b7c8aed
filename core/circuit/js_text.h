// How values become text the way the page's JavaScript writes them: numbers in their shortest
// round-trip form, and any JSON value (or a missing one) as string concatenation would insert it.
// Everything here is total: no input makes it throw.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace voltwise {

using Json = nlohmann::ordered_json;

// Number.prototype.toString: "136.66666666666666", "56", "1e+21", "NaN"; -0 is "0".
std::string jsNumber(double value);

// `${value}`: a missing value (nullptr) is "undefined", null "null", numbers as jsNumber, texts as
// they are, booleans "true"/"false", arrays their items joined by "," and objects
// "[object Object]".
std::string jsText(const Json* value);

// JSON.stringify(value): compact, keys in the order the value holds them, numbers as jsNumber
// writes them. For values read through parseJsonText, whose nesting is bounded.
std::string jsJson(const Json& value);

// JSON text from outside (the page, the tutor, storage) as a value; a discarded value when the
// text is not JSON or nests deeper than kMaxJsonDepth. Every JSON text entry point of the core
// parses through here: copying a value recurses once per level of nesting (and an ordered_json
// object copies its members whenever it grows), so unbounded nesting would overflow the stack.
inline constexpr size_t kMaxJsonDepth = 256;
Json parseJsonText(std::string_view text);

// The member `key` of `object`, or nullptr when `object` is not a record or lacks the key.
const Json* member(const Json& object, const char* key);

}  // namespace voltwise
