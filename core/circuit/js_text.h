// How values become text the way the page's JavaScript writes them: numbers in their shortest
// round-trip form, and any JSON value (or a missing one) as string concatenation would insert it.
// Everything here is total: no input makes it throw.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace voltwise {

using Json = nlohmann::ordered_json;

// Number.prototype.toString: "136.66666666666666", "56", "1e+21", "NaN"; -0 is "0".
std::string jsNumber(double value);

// `${value}`: a missing value (nullptr) is "undefined", null "null", numbers as jsNumber, texts as
// they are, booleans "true"/"false", arrays their items joined by "," and objects
// "[object Object]".
std::string jsText(const Json* value);

// The member `key` of `object`, or nullptr when `object` is not a record or lacks the key.
const Json* member(const Json& object, const char* key);

}  // namespace voltwise
