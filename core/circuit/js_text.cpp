#include "circuit/js_text.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace voltwise {

std::string jsNumber(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  if (value == 0) return "0";

  // Shortest round-trip digits and exponent, then laid out as ECMAScript's Number::toString does.
  const double magnitude = std::fabs(value);
  char buf[40];
#if defined(__cpp_lib_to_chars)
  *std::to_chars(buf, buf + sizeof buf - 1, magnitude, std::chars_format::scientific).ptr = '\0';
#else
  // emscripten's libc++ lacks std::to_chars for doubles. printf rounds correctly, so the first
  // precision that reads back as the same double gives the nearest shortest text. Every decimal of
  // at most 15 significant digits survives a trip through a double, so 15 digits with trailing
  // zeros dropped is the shortest text whenever it reads back; else 16, else 17. Subnormal numbers
  // carry fewer digits, so their search starts at one.
  for (int precision = magnitude < DBL_MIN ? 1 : 15; precision <= 17; ++precision) {
    std::snprintf(buf, sizeof buf, "%.*e", precision - 1, magnitude);
    if (std::strtod(buf, nullptr) == magnitude) break;
  }
#endif
  const std::string_view sci(buf);
  const size_t ePos = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, ePos))
    if (c != '.') digits.push_back(c);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  const int exponent = std::atoi(buf + ePos + 1);
  const int k = static_cast<int>(digits.size());
  const int n = exponent + 1;  // position of the decimal point relative to the digits

  std::string out;
  if (value < 0) out.push_back('-');
  if (k <= n && n <= 21) {
    out.append(digits).append(static_cast<size_t>(n - k), '0');
  } else if (0 < n && n <= 21) {
    out.append(digits, 0, static_cast<size_t>(n)).push_back('.');
    out.append(digits, static_cast<size_t>(n));
  } else if (-6 < n && n <= 0) {
    out.append("0.").append(static_cast<size_t>(-n), '0').append(digits);
  } else {
    out.push_back(digits[0]);
    if (k > 1) out.append(".").append(digits, 1);
    out.append(n - 1 >= 0 ? "e+" : "e-").append(std::to_string(std::abs(n - 1)));
  }
  return out;
}

namespace {

// Nesting deeper than this is cut short: such values only ever end up inside an error text, and
// the walk must not exhaust the stack.
constexpr int kMaxDepth = 64;

constexpr std::uint64_t kMaxSafeInteger = std::uint64_t{1} << 53;

std::string jsTextAt(const Json* value, int depth) {
  if (value == nullptr) return "undefined";
  switch (value->type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::string:
      return value->get_ref<const std::string&>();
    case Json::value_t::boolean:
      return value->get<bool>() ? "true" : "false";
    // JavaScript reads every number as a double: beyond 2^53 integers lose digits there too.
    case Json::value_t::number_integer: {
      std::int64_t number = value->get<std::int64_t>();
      if (number >= -static_cast<std::int64_t>(kMaxSafeInteger) &&
          number <= static_cast<std::int64_t>(kMaxSafeInteger))
        return std::to_string(number);
      return jsNumber(static_cast<double>(number));
    }
    case Json::value_t::number_unsigned: {
      std::uint64_t number = value->get<std::uint64_t>();
      if (number <= kMaxSafeInteger) return std::to_string(number);
      return jsNumber(static_cast<double>(number));
    }
    case Json::value_t::number_float:
      return jsNumber(value->get<double>());
    case Json::value_t::array: {
      // Array.prototype.join: null and undefined items become empty texts.
      std::string out;
      bool first = true;
      if (depth >= kMaxDepth) return out;
      for (const Json& item : *value) {
        if (!first) out += ',';
        first = false;
        if (!item.is_null()) out += jsTextAt(&item, depth + 1);
      }
      return out;
    }
    case Json::value_t::object:
      return "[object Object]";
    default:
      return "";
  }
}

}  // namespace

std::string jsText(const Json* value) {
  return jsTextAt(value, 0);
}

std::string jsJson(const Json& value) {
  constexpr auto kReplace = Json::error_handler_t::replace;
  switch (value.type()) {
    case Json::value_t::number_float:
      if (!std::isfinite(value.get<double>())) return "null";
      return jsText(&value);
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return jsText(&value);
    case Json::value_t::array: {
      std::string out = "[";
      for (const Json& item : value) {
        if (out.size() > 1) out += ',';
        out += jsJson(item);
      }
      return out + ']';
    }
    case Json::value_t::object: {
      std::string out = "{";
      for (const auto& [key, item] : value.items()) {
        if (out.size() > 1) out += ',';
        out += Json(key).dump(-1, ' ', false, kReplace);
        out += ':';
        out += jsJson(item);
      }
      return out + '}';
    }
    default:
      return value.dump(-1, ' ', false, kReplace);
  }
}

namespace {

// Counts brackets outside strings; exact for any text that parses.
bool nestsDeeperThan(std::string_view text, size_t limit) {
  size_t depth = 0;
  bool inString = false, escaped = false;
  for (char c : text) {
    if (inString) {
      inString = escaped || c != '"';
      escaped = !escaped && c == '\\';
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return true;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return false;
}

}  // namespace

Json parseJsonText(std::string_view text) {
  if (nestsDeeperThan(text, kMaxJsonDepth)) return Json(Json::value_t::discarded);
  return Json::parse(text, nullptr, false);
}

const Json* member(const Json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

}  // namespace voltwise
