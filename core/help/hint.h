// What the offline checks tell the child: a short text in one language, the kind of finding and,
// where the code is at fault, its line. The page shows the text; the tutor gets it too.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "circuit/js_text.h"

namespace voltwise {

struct Hint {
  std::string kind;  // what was found, e.g. "outputNotWired", "missingSemicolon"
  int line = 0;      // the sketch line it is about, from 1; 0 when it is about no line
  std::string text;

  bool operator==(const Hint&) const = default;
};

// One text in the two languages; `lang` "zh" picks the Chinese one.
struct HintText {
  std::string_view en, zh;

  std::string_view in(std::string_view lang) const;
};

// {"kind", "line", "text"}; "line" only when the hint has one.
Json hintJson(const Hint& hint);
Json hintsJson(const std::vector<Hint>& hints);

}  // namespace voltwise
