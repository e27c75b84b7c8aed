// Owns one Windows handle and closes it when it goes.
#pragma once

#include <windows.h>

#include <utility>

namespace voltwise::host {

// A null handle_ means closed. INVALID_HANDLE_VALUE, which CreateFileW returns on failure, is
// stored as null too, so isOpen() needs one test.
class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE handle) : handle_(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
  Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  Handle& operator=(Handle&& other) noexcept {
    // The source is emptied before reset() runs, so moving a handle onto itself closes nothing and
    // keeps it.
    reset(std::exchange(other.handle_, nullptr));
    return *this;
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { reset(); }

  HANDLE get() const { return handle_; }
  bool isOpen() const { return handle_ != nullptr; }
  void reset(HANDLE handle = nullptr) {
    if (handle_) CloseHandle(handle_);
    handle_ = handle == INVALID_HANDLE_VALUE ? nullptr : handle;
  }

 private:
  HANDLE handle_ = nullptr;
};

}  // namespace voltwise::host
