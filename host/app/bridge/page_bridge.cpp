/*
 * Takes each page message through parsing, a name lookup and a route to the worker or a facility,
 * and sends the result back as a reply. The document number read on arrival travels with the call,
 * and answer compares it with the current one before delivering. Results may arrive on other
 * threads, so they are posted to the main thread before they touch the bridge's state. Saving
 * takes two calls: the dialog stores a path in chosenFile_, and the save consumes it.
 */
#include "app/bridge/page_bridge.h"

#include <algorithm>
#include <array>
#include <iostream>
#include <optional>
#include <utility>

#include "commands/arguments.h"

namespace voltwise::host {

namespace {

using Json = nlohmann::ordered_json;

// `command` covers names handed to the worker unchanged; the other routes need handling of their
// own first. A new route also needs a row in kPageNames and a case in receive.
enum class Route {
  command,
  runSketch,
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
constexpr std::array<std::pair<std::string_view, Route>, 12> kPageNames{{
    {"list_ports", Route::command},
    {"run_sketch", Route::runSketch},
    {"compile_sketch", Route::command},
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

// An empty list passes, since no item fails the check.
bool isTextList(const Json& value) {
  if (!value.is_array()) return false;
  for (const Json& item : value) {
    if (!item.is_string()) return false;
  }
  return true;
}

// The order of the tests matters: reading a missing key of a const JSON object is undefined, so
// each contains must come before its lookup.
bool isFilter(const Json& filter) {
  return filter.is_object() && filter.contains("name") && filter["name"].is_string() &&
         filter.contains("extensions") && isTextList(filter["extensions"]);
}

// Problems are collected in `read` and reported at the end, so no half-read options get out.
// Without "defaultPath" or "filters" the path is empty and the filter list has no entries.
Result<SaveDialogOptions> decodeSaveDialogOptions(const Json& args) {
  Arguments read("save_dialog", args, Arguments::Wording::expectationOnly);
  if (!args.is_object()) read.fail("options", "expected an object");
  SaveDialogOptions options;
  options.defaultPath = read.textOrNull("defaultPath").value_or("");
  if (const Json* filters = read.given("filters")) {
    // The whole list is checked before any item is converted, because get throws on a value of the
    // wrong type. One bad filter rejects them all.
    if (!filters->is_array() || !std::ranges::all_of(*filters, isFilter)) {
      read.fail("filters", "expected a list of {name, extensions}");
    } else {
      for (const Json& filter : *filters) {
        options.filters.push_back({filter["name"].get<std::string>(),
                                   filter["extensions"].get<std::vector<std::string>>()});
      }
    }
  }
  if (!read.ok()) return read.failure();
  return options;
}

}  // namespace

// serial_ is declared last in the class and so is built last, when the members that its callback
// uses through pushEvent already exist.
PageBridge::PageBridge(HostFacilities& facilities, CommandWorker& worker, UpdateFacility& updates,
                       SecretFacility& secrets, std::string appVersion, PostToMainThread post,
                       Deliver deliver, DeliverEvent deliverEvent)
    : facilities_(facilities),
      worker_(worker),
      updates_(updates),
      secrets_(secrets),
      appVersion_(std::move(appVersion)),
      post_(post),
      deliver_(std::move(deliver)),
      deliverEvent_(std::move(deliverEvent)),
      serial_(post, [this](std::uint64_t document, std::string_view name, Json value,
                           std::function<void()> handled) {
        pushEvent(document, name, std::move(value), std::move(handled));
      }) {}

void PageBridge::receive(std::string_view message) {
  // Values nested deeper than any real call are dropped while the message is read: copying a
  // deeply nested ordered_json recurses, and no message may exhaust the stack.
  constexpr int kMaxDepth = 64;
  // With exceptions turned off, malformed text gives a discarded value instead of a throw, and the
  // check below catches it.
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
  // Missing and null arguments both become an empty object; any other type is passed on for the
  // receiver to judge.
  const Json args =
      call.contains("args") && !call["args"].is_null() ? call["args"] : Json::object();
  // Taken now, because the page may be reloaded before the call finishes.
  const std::uint64_t document = document_;

  const std::optional<Route> route = routeFor(name);
  if (!route) return answer(document, id, unknownCommand(name));
  switch (*route) {
    case Route::command:
      return runCommand(document, id, name, args);
    case Route::runSketch:
      return runSketch(document, id, args);
    case Route::saveTextFile:
      return handleSaveTextFile(document, id, args);
    case Route::saveDialog:
      return handleSaveDialog(document, id, args);
    case Route::appVersion:
      return answer(document, id, Json(appVersion_));
    case Route::restart: {
      // The restart ends this app only after the current event, so there is still time to answer.
      // Success is answered with null.
      const Result<void> restarted = facilities_.restart();
      return answer(document, id, restarted.ok() ? Result<Json>(Json()) : restarted.failure());
    }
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

// The returned function may run on any thread: it uses its own copies of post, the document number
// and the id, and leaves the work on the bridge to the posted task. It keeps a plain pointer to
// the bridge, which must therefore outlive every pending call.
std::function<void(Result<Json>)> PageBridge::answerLater(std::uint64_t document, const Json& id) {
  return [this, post = post_, document, id](Result<Json> result) {
    post([this, document, id, result = std::move(result)]() mutable {
      answer(document, id, std::move(result));
    });
  };
}

void PageBridge::handleSaveDialog(std::uint64_t document, const Json& id, const Json& args) {
  const Result<SaveDialogOptions> options = decodeSaveDialogOptions(args);
  if (!options.ok()) return answer(document, id, options.failure());
  // Forgets the earlier choice before the dialog opens, so a save sent meanwhile cannot write to
  // the old file. Options that fail to decode return above and leave that choice in place.
  chosenFile_.reset();
  facilities_.showSaveDialog(options.value(),
                             [this, document, id](std::optional<std::string> path) {
                               // If the page was reloaded while the dialog was open, say from
                               // document 0 to 1, the path is not kept for the new page. A cancel
                               // stores no path and is answered with null.
                               if (document == document_) chosenFile_ = path;
                               answer(document, id, path ? Json(*path) : Json());
                             });
}

void PageBridge::handleSaveTextFile(std::uint64_t document, const Json& id, const Json& args) {
  Arguments read("save_text_file", args, Arguments::Wording::namesTheValue);
  if (args.contains("path")) read.fail("path", "the file is the one chosen in the save dialog");
  if (!read.ok()) return answer(document, id, read.failure());
  if (!chosenFile_) {
    return answer(document, id,
                  Failure{Failure::refused, "no file was chosen in the save dialog for this save"});
  }
  Json command = args.is_object() ? args : Json::object();
  // The choice is used up before the command runs, so even a failed write needs a new dialog. The
  // refusals above leave it untouched.
  command["path"] = *std::exchange(chosenFile_, std::nullopt);
  runCommand(document, id, "save_text_file", std::move(command));
}

void PageBridge::runCommand(std::uint64_t document, const Json& id, std::string name, Json args) {
  worker_.submit(std::move(name), std::move(args), answerLater(document, id));
}

// Brackets the run for serial_: runStarting comes before the job is submitted, runEnded after its
// answer. The arguments are copied into the callback because runEnded needs them again.
void PageBridge::runSketch(std::uint64_t document, const Json& id, Json args) {
  serial_.runStarting(args);
  worker_.submit("run_sketch", args, [this, post = post_, document, id, args](Result<Json> result) {
    post([this, document, id, args, result = std::move(result)]() mutable {
      // Read before the result is moved into answer.
      const bool uploaded = result.ok();
      answer(document, id, std::move(result));
      // The reply goes first, ahead of any event runEnded may push. For a replaced document or a
      // closed view the call is skipped; serial_ was already stopped by then.
      if (document == document_ && !viewGone_) serial_.runEnded(document, args, uploaded);
    });
  });
}

void PageBridge::pushEvent(std::uint64_t document, std::string_view name, Json value,
                           std::function<void()> handled) {
  // A dropped event still counts as handled, so a sender waiting for `handled` can go on.
  if (viewGone_ || document != document_) return handled();
  // Serial output can hold bytes that are not UTF-8; dump would throw on them, so they are
  // replaced.
  deliverEvent_(Json{{"name", name}, {"value", std::move(value)}}.dump(
                    -1, ' ', false, Json::error_handler_t::replace),
                std::move(handled));
}

// Must run on the main thread, where document_ and viewGone_ change. A failure travels as `ok`
// false with its text as the value.
void PageBridge::answer(std::uint64_t document, const Json& id, Result<Json> result) {
  if (viewGone_ || document != document_) return;
  // Saved first, since the next line may move the result's content away.
  const bool ok = result.ok();
  Json value = ok ? std::move(result).value() : Json(result.error());
  deliver_(Json{{"id", id}, {"ok", ok}, {"value", std::move(value)}}.dump(
      -1, ' ', false, Json::error_handler_t::replace));
}

}  // namespace voltwise::host
