// voltwise-invoke NAME ['JSON-ARGS']: runs one host command through the same dispatcher as the
// window and prints one line, {"ok":true,"value":…} or {"ok":false,"error":"…"}. A developer's
// (and a script's) way to try run_sketch or list_ports without the window.
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>

#include "commands/dispatcher.h"

int main(int argc, char** argv) {
  using Json = nlohmann::ordered_json;
  if (argc < 2 || argc > 3) {
    std::cerr
        << "usage: voltwise-invoke NAME ['JSON-ARGS']\n"
           "  e.g. voltwise-invoke list_ports\n"
           "       voltwise-invoke save_text_file '{\"path\":\"/tmp/a.ino\",\"content\":\"\"}'\n";
    return 2;
  }
  const Json args = argc == 3 ? Json::parse(argv[2], nullptr, false) : Json::object();
  if (args.is_discarded()) {
    std::cerr << "voltwise-invoke: JSON-ARGS is not valid JSON\n";
    return 2;
  }
  const voltwise::host::Result<Json> outcome = voltwise::host::dispatchCommand(argv[1], args);
  const Json line = outcome.ok() ? Json{{"ok", true}, {"value", outcome.value()}}
                                 : Json{{"ok", false}, {"error", outcome.error()}};
  std::cout << line.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n';
  return 0;
}
