// Collects one output stream of a tool up to a cap: the first and the last half of the cap are
// kept, and a line in between says how many bytes were cut. Cuts fall between UTF-8 characters,
// so the cap never makes a broken character out of good text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace voltwise::host {

class CappedOutput {
 public:
  explicit CappedOutput(std::size_t capBytes) : half_(capBytes / 2) {}

  void append(std::string_view bytes);
  // What was kept, with the cut marked: "\n[… ⟨n⟩ bytes of output cut …]\n".
  std::string text() const;

 private:
  std::size_t half_;
  std::string head_;
  std::string tail_;         // grows to twice the half before its front is dropped
  std::size_t dropped_ = 0;  // bytes dropped from the front of the tail so far
};

}  // namespace voltwise::host
