/*
 * Turns bytes that arrive in pieces of any size into decoded lines. feed() gathers a line in line_
 * until its end comes, endLine() decodes it and resets the state for the next, and finish() gives
 * what is left at the close. That state outlives each call, so a line end or a character may be
 * split between pieces.
 */
#include "serial/line_splitter.h"

#include "common/utf8.h"

namespace voltwise::host {

namespace {

// Drops a character the cut left unfinished at the end, so the cut adds no U+FFFD.
void dropUnfinishedCharacter(std::string& bytes) {
  // Steps back over continuation bytes to the lead byte. With E6 B8 at the end, the lead E6
  // promises 3 bytes but 2 are there, so both go.
  std::size_t start = bytes.size();
  while (start > 0 && bytes.size() - start < 3 &&
         (static_cast<unsigned char>(bytes[start - 1]) & 0xC0) == 0x80) {
    --start;
  }
  if (start == 0) return;
  const auto lead = static_cast<unsigned char>(bytes[start - 1]);
  const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  if (length > bytes.size() - (start - 1)) bytes.resize(start - 1);
}

}  // namespace

void LineSplitter::feed(std::string_view bytes, std::vector<std::string>& lines) {
  for (const char c : bytes) {
    const bool newlineAfterCarriageReturn = c == '\n' && afterCarriageReturn_;
    afterCarriageReturn_ = c == '\r';
    if (newlineAfterCarriageReturn) continue;
    if (c == '\n' || c == '\r') {
      lines.push_back(endLine());
    } else if (line_.size() < kMaxLineBytes) {
      line_ += c;
    } else {
      cut_ = true;
    }
  }
}

std::optional<std::string> LineSplitter::finish() {
  if (line_.empty() && !cut_) return std::nullopt;
  return endLine();
}

std::string LineSplitter::endLine() {
  if (cut_) dropUnfinishedCharacter(line_);
  std::string text = decode_utf8_lossy(line_);
  if (cut_) text += "…";
  line_.clear();
  cut_ = false;
  return text;
}

}  // namespace voltwise::host
