// Cuts what a board sends into lines of text. A line ends at "\n", "\r\n" or a lone "\r"; bytes
// that are not UTF-8 read as U+FFFD; a line longer than kMaxLineBytes keeps its first
// kMaxLineBytes (never half a character) followed by "…", and the rest of it is dropped.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace voltwise::host {

class LineSplitter {
 public:
  static constexpr std::size_t kMaxLineBytes = 4096;

  // Adds the lines that `bytes` completes to `lines`, without their ends.
  void feed(std::string_view bytes, std::vector<std::string>& lines);

  // The line still unfinished when the port ended; nothing when there is none.
  std::optional<std::string> finish();

 private:
  std::string endLine();

  std::string line_;  // the unfinished line's bytes, at most kMaxLineBytes
  bool cut_ = false;  // it went on past kMaxLineBytes
  bool afterCarriageReturn_ = false;
};

}  // namespace voltwise::host
