/*
 * Picks a hint's text by language and turns hints into JSON, keeping their order.
 */
#include "help/hint.h"

#include "tutor/prompt_text.h"

namespace voltwise {

std::string_view HintText::in(std::string_view lang) const {
  // Whatever isn't Chinese falls back to English.
  return isChinese(lang) ? zh : en;
}

Json hintJson(const Hint& hint) {
  Json out = Json::object();
  out["kind"] = hint.kind;
  // Lines count from 1, so 0 leaves the key out.
  if (hint.line > 0) out["line"] = hint.line;
  out["text"] = hint.text;
  return out;
}

Json hintsJson(const std::vector<Hint>& hints) {
  Json out = Json::array();
  for (const Hint& hint : hints) out.push_back(hintJson(hint));
  return out;
}

}  // namespace voltwise
