/*
 * Feeds output to CappedOutput in pieces and compares the text it gives back, below, at and above
 * the cap. With a cap of 8 each half holds 4 bytes, so "abcdefghijkl" keeps "abcd" and "ijkl"
 * around the cut line.
 */
#include "toolchain/capped_output.h"

#include <gtest/gtest.h>

namespace voltwise::host {
namespace {

std::string capped(std::size_t capBytes, const std::vector<std::string>& pieces) {
  CappedOutput output(capBytes);
  for (const std::string& piece : pieces) output.append(piece);
  return output.text();
}

TEST(CappedOutput, KeepsTheStartAndTheEndAndMarksTheCut) {
  struct Case {
    const char* name;
    std::size_t cap;
    std::vector<std::string> pieces;
    std::string text;
  };
  const std::string cut4 = "\n[… 4 bytes of output cut …]\n";
  // The count includes bytes given up at a split character: "abcd------€yz" has 15 bytes, and its
  // last 4 open with two continuation bytes of "€", so 4 + 2 bytes are kept and 9 are cut.
  const Case cases[] = {
      {"nothing", 8, {}, ""},
      {"under the cap", 8, {"abc", "de"}, "abcde"},
      {"exactly the cap", 8, {"abcdefgh"}, "abcdefgh"},
      {"over the cap, one piece", 8, {"abcdefghijkl"}, "abcd" + cut4 + "ijkl"},
      {"over the cap, byte by byte",
       8,
       {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"},
       "abcd" + cut4 + "ijkl"},
      {"far over the cap",
       8,
       {std::string(1000, 'x') + "END"},
       "xxxx\n[… 995 bytes of output cut …]\nxEND"},
      // "é" is two bytes and "€" three: the cut moves out of them instead of splitting them.
      {"character across the head's end",
       8,
       {"abcé" + std::string(6, '-') + "wxyz"},
       "abc\n[… 8 bytes of output cut …]\nwxyz"},
      {"character across the tail's start",
       8,
       {"abcd------€yz"},
       "abcd\n[… 9 bytes of output cut …]\nyz"},
      {"whole characters at both cuts", 8, {"a€-------€z"}, "a€\n[… 7 bytes of output cut …]\n€z"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(capped(c.cap, c.pieces), c.text) << c.name;
  }
}

}  // namespace
}  // namespace voltwise::host
