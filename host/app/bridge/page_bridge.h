// The host side of the page's one message channel. The page sends `{id, name, args}` as JSON text;
// every message with an id gets exactly one answer `{id, ok, value}` (value: the result, or the
// failure text), unless the page has since been reloaded or the web view is gone: answers for an
// earlier document are dropped, so a reloaded page never receives a reply meant for a call it did
// not make, and none is delivered once there is no view to deliver it to.
//
// Names are a fixed table: the commands go to the CommandWorker, the updater's calls to the
// UpdateFacility, the key protection's to the SecretFacility, the other facilities to the
// window (platform/desktop.h); every other name is refused.
//
// The host also sends the page events `{name, value}` of its own (the board's serial output, see
// SerialFacility), under the same rules as answers: only to the document they were made for, and
// none once the view is gone.
//
// The page cannot name a file to write: `save_text_file` takes only {content} and writes, once,
// to the file the user just chose in the save dialog (`save_dialog`) for this document.
#pragma once

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "app/bridge/secret_facility.h"
#include "app/bridge/serial_facility.h"
#include "app/bridge/update_facility.h"
#include "commands/command_worker.h"
#include "common/result.h"
#include "platform/desktop.h"

namespace voltwise::host {

class PageBridge {
 public:
  using Deliver = std::function<void(const std::string& replyJson)>;  // main thread
  // `handled` runs on the main thread once the page has handled the event.
  using DeliverEvent =
      std::function<void(const std::string& eventJson, std::function<void()> handled)>;
  using PostToMainThread = void (*)(std::function<void()> task);  // callable from any thread

  PageBridge(HostFacilities& facilities, CommandWorker& worker, UpdateFacility& updates,
             SecretFacility& secrets, std::string appVersion, PostToMainThread post,
             Deliver deliver, DeliverEvent deliverEvent);

  // A message from the page (main thread).
  void receive(std::string_view message);

  // The web view started showing a new document: calls still running belong to the old one.
  void documentChanged() {
    ++document_;
    chosenFile_.reset();
    serial_.stop();
  }

  // The web view is gone (its window closed): from now on every answer is dropped.
  void viewGone() {
    viewGone_ = true;
    serial_.stop();
  }

 private:
  void answer(std::uint64_t document, const nlohmann::ordered_json& id,
              Result<nlohmann::ordered_json> result);
  void handleSaveDialog(std::uint64_t document, const nlohmann::ordered_json& id,
                        const nlohmann::ordered_json& args);
  void runCommand(std::uint64_t document, const nlohmann::ordered_json& id, std::string name,
                  nlohmann::ordered_json args);
  void runSketch(std::uint64_t document, const nlohmann::ordered_json& id,
                 nlohmann::ordered_json args);
  // Sends an event to `document`; dropped (and `handled` run at once) when it is not shown.
  void pushEvent(std::uint64_t document, std::string_view name, nlohmann::ordered_json value,
                 std::function<void()> handled);
  void handleSaveTextFile(std::uint64_t document, const nlohmann::ordered_json& id,
                          const nlohmann::ordered_json& args);
  // An answer made on another thread, delivered on the main thread.
  std::function<void(Result<nlohmann::ordered_json>)> answerLater(std::uint64_t document,
                                                                  const nlohmann::ordered_json& id);

  HostFacilities& facilities_;
  CommandWorker& worker_;
  UpdateFacility& updates_;
  SecretFacility& secrets_;
  std::string appVersion_;
  PostToMainThread post_;
  Deliver deliver_;
  DeliverEvent deliverEvent_;
  std::uint64_t document_ = 0;
  bool viewGone_ = false;
  std::optional<std::string> chosenFile_;  // what the save dialog last returned, until written
  SerialFacility serial_;
};

}  // namespace voltwise::host
