// What start-up needs from the operating system besides the window (process.posix.cpp).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace voltwise::host {

// Runs `work` on a new thread with a stack of `stackBytes` and waits for it to finish.
// False when the thread cannot be created.
bool runOnThreadWithStack(std::size_t stackBytes, const std::function<void()>& work);

// The path of the running program, read at start-up: an update may move the file later.
std::string runningExecutable();

// Reports a start-up failure and ends the process.
[[noreturn]] void fatalError(std::string_view message);

}  // namespace voltwise::host
