// voltwise-invoke NAME ['JSON-ARGS']: runs one host command through the same dispatcher as the
// window and prints one line, {"ok":true,"value":…} or {"ok":false,"error":"…"}. A developer's
// (and a script's) way to try run_sketch or list_ports without the window. On Windows the
// arguments are read as UTF-16 and the line is printed as the same UTF-8 bytes.
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "commands/dispatcher.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>

#include "common/wide_text.windows.h"
#endif

namespace {

int invoke(const std::vector<std::string>& args) {
  using Json = nlohmann::ordered_json;
  if (args.empty() || args.size() > 2) {
    std::cerr
        << "usage: voltwise-invoke NAME ['JSON-ARGS']\n"
           "  e.g. voltwise-invoke list_ports\n"
           "       voltwise-invoke save_text_file '{\"path\":\"/tmp/a.ino\",\"content\":\"\"}'\n";
    return 2;
  }
  const Json callArgs = args.size() == 2 ? Json::parse(args[1], nullptr, false) : Json::object();
  if (callArgs.is_discarded()) {
    std::cerr << "voltwise-invoke: JSON-ARGS is not valid JSON\n";
    return 2;
  }
  const voltwise::host::Result<Json> outcome = voltwise::host::dispatchCommand(args[0], callArgs);
  const Json line = outcome.ok() ? Json{{"ok", true}, {"value", outcome.value()}}
                                 : Json{{"ok", false}, {"error", outcome.error()}};
  std::cout << line.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n';
  return 0;
}

}  // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
  _setmode(_fileno(stdout), _O_BINARY);  // "\n" stays "\n", as on Linux
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(voltwise::host::narrow(std::wstring_view(argv[i])));
  return invoke(args);
}
#else
int main(int argc, char** argv) {
  return invoke({argv + 1, argv + argc});
}
#endif
