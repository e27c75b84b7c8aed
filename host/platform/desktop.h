// The app's window: a native window holding one web view that shows the app's page. This is where
// a platform plugs in (gtk/: GTK 3 + WebKitGTK 4.1); nothing here names a toolkit type. The shared
// start-up code (app/main.cpp) decides everything the window shows and answers: it hands over the
// page's files, policy and scripts as data and callbacks, and takes the page's messages, the
// window's events and the page's calls for the save dialog and the restart.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace voltwise::host {

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;  // without the dot: "ino"
};

struct SaveDialogOptions {
  std::string defaultPath;  // the suggested file name, possibly with a folder
  std::vector<FileFilter> filters;
};

// What the page's bridge may ask of the window besides answering. Main thread only.
class HostFacilities {
 public:
  using PathChosen = std::function<void(std::optional<std::string>)>;

  virtual ~HostFacilities() = default;

  // The native save-file dialog; `onDone` gets the chosen absolute path, or nothing on cancel.
  virtual void showSaveDialog(const SaveDialogOptions& options, PathChosen onDone) = 0;

  // Starts a fresh copy of the app (with kAfterRestartOption), then closes the window once the
  // current event is handled. Fails when the new copy cannot be started (this one keeps running).
  virtual Result<void> restart() = 0;
};

// What a restart gives the copy it starts: wait until this one has ended, instead of asking it to
// show its window.
inline constexpr std::string_view kAfterRestartOption = "--after-restart";

// A file of the page, as the window serves it on the page's own scheme.
struct ServedFile {
  std::string contentType;  // with its parameters: "text/html; charset=utf-8"
  std::string body;
};

struct WindowSettings {
  std::string programName;      // the process's name for the desktop ("voltwise")
  std::string applicationName;  // the product's name, as the desktop and WebDriver show it
  std::string appIdentifier;    // names the web view's data and cache folders
  std::string label;            // the window's own name ("main")
  std::string title;
  int initialWidth = 0;
  int initialHeight = 0;
  int minimumWidth = 0;
  int minimumHeight = 0;

  // The page. Its files are served on `pageScheme` (a secure scheme of the app's own) under
  // `contentSecurityPolicy`; nothing when a file cannot be served.
  std::string pageScheme;
  std::function<std::optional<ServedFile>(std::string_view path)> serveFile;
  std::string contentSecurityPolicy;
  std::string startUrl;
  // Whether the window shows an address itself; any other is a link that opens in the browser.
  std::function<bool(std::string_view url)> opensInside;
  // Origins whose top document may message the host ("voltwise://app").
  std::vector<std::string> bridgeOrigins;
  // Runs in the top document before the page's own scripts.
  std::string hostScript;
  // The page's storage key for the child's language, which a page crash reports (PageCrash).
  std::string pageLanguageKey;
  bool developerTools = false;  // development builds: the web inspector
  // How long a close waits for WindowEvents::closing to let the window go.
  std::chrono::milliseconds closeGrace{0};

  // What a restart starts: the path the app was started from (after an update, the new version
  // is there).
  std::string executable;

  // Test builds only: let WebKitWebDriver drive the window (and write the page's console to
  // standard output), and print "first-paint <ms since the epoch>" once the page has painted.
  bool automation = false;
  bool reportFirstPaint = false;
};

// The page's process ended on its own (a crash, or the system ran out of memory).
struct PageCrash {
  std::optional<std::string> storedLanguage;  // as the page last reported it at its start
  std::string systemLocale;                   // the system's first language ("zh_CN.UTF-8")
};

// What the window tells the shared code, on the main thread while run() runs.
struct WindowEvents {
  // A call from the page's top document at one of the bridge origins: `{id, name, args}` as text.
  std::function<void(std::string_view message)> message;
  // The web view started showing a new document.
  std::function<void()> documentCommitted;
  // The user (or the page) asked to close the window. It closes once `close` has been called, or
  // after WindowSettings::closeGrace when it has not.
  std::function<void(std::function<void()> close)> closing;
  std::function<void(const PageCrash&)> pageCrashed;
  // The window is gone; the page's storage is still being written.
  std::function<void()> closed;
};

class Window : public HostFacilities {
 public:
  // Runs `script` in the page's top document; `finished` (when not empty) runs once it has
  // finished.
  virtual void evaluate(const std::string& script, std::function<void()> finished) = 0;
  // Delivers the bridge's answer `{id, ok, value}` (JSON text) to the page.
  virtual void postReply(const std::string& replyJson) = 0;
  // Delivers the bridge's event `{name, value}` (JSON text) to the page's top document; `handled`
  // runs once the page has handled it (or could not).
  virtual void postEvent(const std::string& eventJson, std::function<void()> handled) = 0;
  // Loads the page again.
  virtual void reload() = 0;
  // Shows `html` in place of the page (the crash page, which carries its own policy).
  virtual void showHtml(const std::string& html) = 0;
  virtual void bringToFront() = 0;

  // Shows the window with the start page and runs the event loop, delivering `events`, until the
  // window is gone and the page's storage is written. Returns the process's exit code.
  virtual int run(WindowEvents events) = 0;
};

// Opens the toolkit and makes the window (not shown yet); fatalError() when there is no display.
std::unique_ptr<Window> openWindow(WindowSettings settings);

// Runs `task` on the main thread, soon; callable from any thread.
void postToMainThread(std::function<void()> task);

}  // namespace voltwise::host
