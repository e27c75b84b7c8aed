// What the shared start-up code needs from the operating system's window layer. Implemented once
// per platform (linux/: GTK 3 + WebKitGTK 4.1); nothing here names a toolkit type.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace voltwise::host {

struct AppContext;
class CommandWorker;
class SecretFacility;
class SingleInstance;
class UpdateFacility;

// What a restart gives the copy it starts: wait until this one has ended, instead of asking it to
// show its window.
inline constexpr std::string_view kAfterRestartOption = "--after-restart";

// Runs `work` on a new thread with a stack of `stackBytes` and waits for it to finish.
// False when the thread cannot be created.
bool runOnThreadWithStack(std::size_t stackBytes, const std::function<void()>& work);

// The path of the running program, read at start-up: an update may move the file later.
std::string runningExecutable();

// Reports a start-up failure and ends the process.
[[noreturn]] void fatalError(std::string_view message);

// Where the key that seals the API key is kept when no Secret Service is reachable: the user's
// configuration folder, apart from the web view's data and cache folders.
std::string sealingKeyFile();

struct DesktopOptions {
  // Started by a restart (kAfterRestartOption).
  bool afterRestart = false;
  // Test builds only: let WebKitWebDriver drive the window (the app was started with --automation).
  bool automation = false;
  // Test builds only: print "first-paint <ms since the epoch>" once the page has painted.
  bool reportFirstPaint = false;
};

// Registers the facilities and the page bridge, opens window `main` and runs the event loop until
// the window is closed; while the window is open, another start of the app brings it to the
// front. Returns the process's exit code.
int runDesktop(const AppContext& context, CommandWorker& worker, UpdateFacility& updates,
               SecretFacility& secrets, SingleInstance& instance, const DesktopOptions& options);

}  // namespace voltwise::host
