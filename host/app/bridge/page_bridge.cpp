#include "app/bridge/page_bridge.h"

#include <array>
#include <iostream>
#include <optional>
#include <utility>

namespace voltwise::host {

namespace {

using Json = nlohmann::ordered_json;

enum class Route {
  command,
  saveTextFile,
  saveDialog,
  appVersion,
  restart,
  updateCheck,
  updateInstall,
  protectSecret,
  revealSecret,
  forgetSecrets,
};

// Everything the page may ask of the host; any other name is refused.
constexpr std::array<std::pair<std::string_view, Route>, 11> kPageNames{{
    {"list_ports", Route::command},
    {"run_sketch", Route::command},
    {"save_text_file", Route::saveTextFile},
    {"save_dialog", Route::saveDialog},
    {"app_version", Route::appVersion},
    {"restart", Route::restart},
    {"update_check", Route::updateCheck},
    {"update_install", Route::updateInstall},
    {"protect_secret", Route::protectSecret},
    {"reveal_secret", Route::revealSecret},
    {"forget_secrets", Route::forgetSecrets},
}};

std::optional<Route> routeFor(std::string_view name) {
  for (const auto& [known, route] : kPageNames) {
    if (known == name) return route;
  }
  return std::nullopt;
}

bool isTextList(const Json& value) {
  if (!value.is_array()) return false;
  for (const Json& item : value) {
    if (!item.is_string()) return false;
  }
  return true;
}

// The failure text, in the same form as the commands' argument errors, or the decoded options.
std::optional<std::string> decodeSaveDialogOptions(const Json& args, SaveDialogOptions& options) {
  auto invalid = [](std::string_view key, std::string_view reason) {
    return "invalid args `" + std::string(key) +
           "` for command `save_dialog`: " + std::string(reason);
  };
  if (!args.is_object()) return invalid("options", "expected an object");
  if (const auto path = args.find("defaultPath"); path != args.end() && !path->is_null()) {
    if (!path->is_string()) return invalid("defaultPath", "expected a string or null");
    options.defaultPath = path->get<std::string>();
  }
  if (const auto filters = args.find("filters"); filters != args.end() && !filters->is_null()) {
    if (!filters->is_array()) return invalid("filters", "expected a list of {name, extensions}");
    for (const Json& filter : *filters) {
      if (!filter.is_object() || !filter.contains("name") || !filter["name"].is_string() ||
          !filter.contains("extensions") || !isTextList(filter["extensions"])) {
        return invalid("filters", "expected a list of {name, extensions}");
      }
      options.filters.push_back({filter["name"].get<std::string>(),
                                 filter["extensions"].get<std::vector<std::string>>()});
    }
  }
  return std::nullopt;
}

}  // namespace

PageBridge::PageBridge(HostFacilities& facilities, CommandWorker& worker, UpdateFacility& updates,
                       SecretFacility& secrets, std::string appVersion, PostToMainThread post,
                       Deliver deliver)
    : facilities_(facilities),
      worker_(worker),
      updates_(updates),
      secrets_(secrets),
      appVersion_(std::move(appVersion)),
      post_(post),
      deliver_(std::move(deliver)) {}

void PageBridge::receive(std::string_view message) {
  // Values nested deeper than any real call are dropped while the message is read: copying a
  // deeply nested ordered_json recurses, and no message may exhaust the stack.
  constexpr int kMaxDepth = 64;
  const Json call = Json::parse(
      message, [](int depth, Json::parse_event_t, Json&) { return depth <= kMaxDepth; }, false);
  // Without a numeric id there is nobody to answer; only a broken page sends that.
  if (call.is_discarded() || !call.is_object() || !call.contains("id") || !call["id"].is_number()) {
    std::cerr << "voltwise: ignored a page message without an id\n";
    return;
  }
  const Json& id = call["id"];
  const std::string name =
      call.contains("name") && call["name"].is_string() ? call["name"].get<std::string>() : "";
  const Json args =
      call.contains("args") && !call["args"].is_null() ? call["args"] : Json::object();
  const std::uint64_t document = document_;

  const std::optional<Route> route = routeFor(name);
  if (!route) return answer(document, id, false, "Command " + name + " not found");
  switch (*route) {
    case Route::command:
      return runCommand(document, id, name, args);
    case Route::saveTextFile:
      return handleSaveTextFile(document, id, args);
    case Route::saveDialog:
      return handleSaveDialog(document, id, args);
    case Route::appVersion:
      return answer(document, id, true, appVersion_);
    case Route::restart:
      if (std::optional<std::string> failure = facilities_.restart())
        return answer(document, id, false, *failure);
      return answer(document, id, true, nullptr);
    case Route::updateCheck:
      return updates_.check(answerLater(document, id));
    case Route::updateInstall:
      return updates_.install(args, answerLater(document, id));
    case Route::protectSecret:
      return secrets_.protect(args, answerLater(document, id));
    case Route::revealSecret:
      return secrets_.reveal(args, answerLater(document, id));
    case Route::forgetSecrets:
      return secrets_.forget(args, answerLater(document, id));
  }
}

std::function<void(bool, Json)> PageBridge::answerLater(std::uint64_t document, const Json& id) {
  return [this, post = post_, document, id](bool ok, Json value) {
    post([this, document, id, ok, value = std::move(value)]() mutable {
      answer(document, id, ok, std::move(value));
    });
  };
}

void PageBridge::handleSaveDialog(std::uint64_t document, const Json& id, const Json& args) {
  SaveDialogOptions options;
  if (std::optional<std::string> failure = decodeSaveDialogOptions(args, options)) {
    return answer(document, id, false, *failure);
  }
  chosenFile_.reset();
  facilities_.showSaveDialog(options, [this, document, id](std::optional<std::string> path) {
    if (document == document_) chosenFile_ = path;
    answer(document, id, true, path ? Json(*path) : Json());
  });
}

void PageBridge::handleSaveTextFile(std::uint64_t document, const Json& id, const Json& args) {
  if (args.is_object() && args.contains("path")) {
    return answer(document, id, false,
                  "invalid args `path` for command `save_text_file`: the file is the one chosen "
                  "in the save dialog");
  }
  if (!chosenFile_) {
    return answer(document, id, false, "no file was chosen in the save dialog for this save");
  }
  Json command = args.is_object() ? args : Json::object();
  command["path"] = *std::exchange(chosenFile_, std::nullopt);
  runCommand(document, id, "save_text_file", std::move(command));
}

void PageBridge::runCommand(std::uint64_t document, const Json& id, std::string name, Json args) {
  worker_.submit(std::move(name), std::move(args),
                 [reply = answerLater(document, id)](CommandOutcome outcome) {
                   reply(outcome.ok, std::move(outcome.value));
                 });
}

void PageBridge::answer(std::uint64_t document, const Json& id, bool ok, Json value) {
  if (viewGone_ || document != document_) return;
  deliver_(Json{{"id", id}, {"ok", ok}, {"value", std::move(value)}}.dump(
      -1, ' ', false, Json::error_handler_t::replace));
}

}  // namespace voltwise::host
