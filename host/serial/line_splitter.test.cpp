/*
 * Feeds LineSplitter from a table of cases, each giving the pieces as they arrive and the lines
 * expected from them. One helper runs a case through a fresh splitter, so no state passes from one
 * case to the next.
 */
#include "serial/line_splitter.h"

#include <gtest/gtest.h>

namespace voltwise::host {
namespace {

constexpr const char* kReplacement = "\xEF\xBF\xBD";

std::vector<std::string> split(const std::vector<std::string>& pieces) {
  LineSplitter splitter;
  std::vector<std::string> lines;
  for (const std::string& piece : pieces) splitter.feed(piece, lines);
  // The prefix tells a line that finish() gave from one that feed() completed.
  if (std::optional<std::string> last = splitter.finish()) lines.push_back("unfinished:" + *last);
  return lines;
}

TEST(LineSplitter, CutsWhatTheBoardSendsIntoLinesOfText) {
  const std::string kib4(LineSplitter::kMaxLineBytes, 'x');
  struct Case {
    const char* name;
    std::vector<std::string> pieces;  // as they arrive
    std::vector<std::string> lines;
  };
  // In the case of the cut character, 4095 x's leave room for one of the three bytes of "温"; that
  // byte is dropped again, so the line keeps 4095 bytes. In the invalid UTF-8 case, FF and C3 each
  // become one U+FFFD, because "(" cannot continue C3.
  const Case cases[] = {
      {"every kind of line end",
       {"512\r\n12 34\nlight:512,dark:3\rnext\n"},
       {"512", "12 34", "light:512,dark:3", "next"}},
      {"a line end split between reads", {"1\r", "\n2\r", "\r\n"}, {"1", "2", ""}},
      {"a line in many pieces", {"li", "ght", ":5", "12\n"}, {"light:512"}},
      {"empty lines stay", {"\n\n"}, {"", ""}},
      {"the unfinished line when the port ends", {"a\nb"}, {"a", "unfinished:b"}},
      {"invalid UTF-8 as U+FFFD",
       {"ok \xFF\xC3(\n", "温度 23\n"},
       {std::string("ok ") + kReplacement + kReplacement + "(", "温度 23"}},
      {"a character split between reads", {"\xE6\xB8", "\xA9\n"}, {"温"}},
      {"a line of exactly 4 KiB is whole", {kib4 + "\n"}, {kib4}},
      {"a longer line keeps its first 4 KiB", {kib4, "yyy\nnext\n"}, {kib4 + "…", "next"}},
      {"a cut never splits a character",
       {std::string(4095, 'x') + "温度\n"},
       {std::string(4095, 'x') + "…"}},
      {"a cut line that never ends", {kib4 + "more"}, {"unfinished:" + kib4 + "…"}},
  };
  for (const Case& c : cases) EXPECT_EQ(split(c.pieces), c.lines) << c.name;
}

}  // namespace
}  // namespace voltwise::host
