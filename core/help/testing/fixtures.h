// What the help tests share: small circuits written as nets of words ("DOUT r1.a" joins the board
// pin DOUT and terminal a of part r1; "role=5v" gives the net that role), and hints printed
// readably when a comparison fails.
#pragma once

#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>

#include "circuit/js_text.h"
#include "help/hint.h"

namespace voltwise {

inline void PrintTo(const Hint& hint, std::ostream* out) {
  *out << hint.kind << " @" << hint.line << " \"" << hint.text << "\"";
}

}  // namespace voltwise

namespace voltwise::testing {

inline Json part(const char* id, const char* kind, const char* value = nullptr) {
  Json out = {{"id", id}, {"kind", kind}};
  if (value != nullptr) out["value"] = value;
  return out;
}

inline Json circuit(std::initializer_list<const char*> nets, std::initializer_list<Json> parts) {
  Json model = {{"schemaVersion", 1}, {"parts", Json::array()}, {"nets", Json::array()}};
  for (const Json& p : parts) model["parts"].push_back(p);
  for (const char* net : nets) {
    Json record = {{"endpoints", Json::array()}};
    std::string_view rest = net;
    while (!rest.empty()) {
      const size_t space = rest.find(' ');
      const std::string_view word = rest.substr(0, space);
      const size_t dot = word.find('.');
      if (word.starts_with("role=")) {
        record["role"] = std::string(word.substr(5));
      } else if (dot == std::string_view::npos) {
        record["endpoints"].push_back({{"pin", std::string(word)}});
      } else {
        record["endpoints"].push_back({{"part", std::string(word.substr(0, dot))},
                                       {"terminal", std::string(word.substr(dot + 1))}});
      }
      rest = space == std::string_view::npos ? "" : rest.substr(space + 1);
    }
    model["nets"].push_back(record);
  }
  return model;
}

}  // namespace voltwise::testing
