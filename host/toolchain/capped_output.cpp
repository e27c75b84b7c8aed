#include "toolchain/capped_output.h"

#include <algorithm>

namespace voltwise::host {

namespace {

bool isContinuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// How many bytes at the end of `text` start a UTF-8 character that `text` does not finish.
std::size_t unfinishedCharacter(std::string_view text) {
  for (std::size_t back = 1; back <= 4 && back <= text.size(); ++back) {
    const auto c = static_cast<unsigned char>(text[text.size() - back]);
    if (isContinuation(static_cast<char>(c))) continue;
    const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    return length > back ? back : 0;
  }
  return 0;
}

// How many continuation bytes (at most three, the rest of one character) open `text`.
std::size_t leadingContinuations(std::string_view text) {
  std::size_t count = 0;
  while (count < 3 && count < text.size() && isContinuation(text[count])) ++count;
  return count;
}

}  // namespace

void CappedOutput::append(std::string_view bytes) {
  const std::size_t intoHead = std::min(bytes.size(), half_ - std::min(half_, head_.size()));
  head_.append(bytes.substr(0, intoHead));
  bytes.remove_prefix(intoHead);
  if (bytes.empty()) return;
  tail_.append(bytes);
  // Dropping the front only once the tail has doubled keeps appending linear in time.
  if (tail_.size() > 2 * half_) {
    dropped_ += tail_.size() - half_;
    tail_.erase(0, tail_.size() - half_);
  }
}

std::string CappedOutput::text() const {
  if (dropped_ == 0 && head_.size() + tail_.size() <= 2 * half_) return head_ + tail_;
  std::string_view head = head_;
  std::string_view tail = tail_;
  tail.remove_prefix(tail.size() - std::min(tail.size(), half_));
  head.remove_suffix(unfinishedCharacter(head));
  tail.remove_prefix(leadingContinuations(tail));
  const std::size_t cut = head_.size() + tail_.size() + dropped_ - head.size() - tail.size();
  return std::string(head) + "\n[… " + std::to_string(cut) + " bytes of output cut …]\n" +
         std::string(tail);
}

}  // namespace voltwise::host
