/*
 * Checks which fenced block of a reply is picked and how its text is trimmed. The first test runs
 * a table of replies through one loop; the second uses replies where counting bytes or code points
 * would pick another block than counting UTF-16 units. Expected values are optionals, so a reply
 * without a usable block has to give nothing, not an empty string.
 */
#include "tutor/extract_code_block.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace voltwise {
namespace {

// The name is streamed into the failure message, as the rows share one EXPECT_EQ and could not be
// told apart without it.
struct Case {
  const char* name;
  std::string reply;
  std::optional<std::string> block;
};

TEST(ExtractCodeBlock, FindsTheLongestBlockOrNothing) {
  // These measure 14 and 40 units, and the table tries them in both orders, so neither "take the
  // first" nor "take the last" can pass.
  const std::string threeLines = "a();\nb();\nc();";
  const std::string tenLines = "l1;\nl2;\nl3;\nl4;\nl5;\nl6;\nl7;\nl8;\nl9;\nl10;";
  const Case cases[] = {
      {"no fence", "Just words, no code.", std::nullopt},
      {"empty reply", "", std::nullopt},
      {"longest of two",
       "Try:\n```cpp\n" + threeLines + "\n```\nor\n```cpp\n" + tenLines + "\n```\n", tenLines},
      {"longest comes first", "```\n" + tenLines + "\n```\n```\n" + threeLines + "\n```", tenLines},
      {"equal lengths: the first wins", "```\nfirst\n```\n```\nlast!\n```", "first"},
      {"only blank lines", "```cpp\n\n   \n\t\n```", std::nullopt},
      {"blank block beside a real one", "```\n  \n```\n```\nx\n```", "x"},
      {"info word with a plus sign", "```c++\nint x;\n```", "int x;"},
      {"info word of letters, digits, _ and -", "```Arduino_C-2\nint x;\n```", "int x;"},
      {"no info word", "```\nint x;\n```", "int x;"},
      {"space before the info word", "``` cpp\nint x;\n```", std::nullopt},
      {"carriage return after the info word", "```cpp\r\nint x;\r\n```", std::nullopt},
      {"a bad fence does not hide a later good one", "Say ``` cpp here.\n```cpp\nint y;\n```",
       "int y;"},
      {"closing backticks can open the next block", "``` cpp\nx\n```\nint y;\n```", "int y;"},
      {"unclosed fence", "```cpp\nint x;\n", std::nullopt},
      {"unclosed fence after a closed block", "```\nshort\n```\n```cpp\nmuch longer code\n",
       "short"},
      {"closing backticks mid-line", "```\nint x; ``` and more", "int x;"},
      {"four backticks open one character later", "````\ncode\n````", "code"},
      {"indentation kept, trailing blanks dropped", "```\n\n  if (x) {\n    y();  \n  }\t \n\n```",
       "\n  if (x) {\n    y();  \n  }"},
      {"Unicode blanks at the end dropped", "```\nx\xC2\xA0\xE3\x80\x80\xE2\x80\xA8\n```", "x"},
      {"a stray byte is not white space", "```\nx\xA0\n```", "x\xA0"},
  };
  // EXPECT rather than ASSERT, so one failing row does not hide the rows after it.
  for (const Case& c : cases) EXPECT_EQ(extractCodeBlock(c.reply), c.block) << c.name;
}

// The page compares lengths in UTF-16 code units, so the byte count must not decide.
TEST(ExtractCodeBlock, MeasuresLengthAsThePageDoes) {
  const std::string chinese =
      "\xE7\x81\xAF\xE7\x81\xAF\xE7\x81\xAF\xE7\x81\xAF";  // four 灯, 12 bytes
  // Four units lose to six, though by bytes the Chinese block would win with 12 against 6.
  EXPECT_EQ(extractCodeBlock("```\n" + chinese + "\n```\n```\nabcdef\n```"), "abcdef");
  const std::string emoji = "\xF0\x9F\x92\xA1\xF0\x9F\x92\xA1";  // two 💡: four units, 8 bytes
  // Four units against four is a tie, which the earlier block keeps; by bytes the emoji would win
  // with 8.
  EXPECT_EQ(extractCodeBlock("```\nabcd\n```\n```\n" + emoji + "\n```"), "abcd");
  // Four units beat three; counted as code points the emoji would be 2 and lose.
  EXPECT_EQ(extractCodeBlock("```\nabc\n```\n```\n" + emoji + "\n```"), emoji);
}

}  // namespace
}  // namespace voltwise
