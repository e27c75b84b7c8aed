/*
 * Fills marked texts in one pass from left to right, and decides which language a prompt is
 * written in.
 */
#include "tutor/prompt_text.h"

namespace voltwise {

std::string fillIn(std::string_view text, std::initializer_list<PromptField> fields) {
  constexpr std::string_view kOpen = "⟨";
  constexpr std::string_view kClose = "⟩";
  std::string out;
  while (true) {
    const size_t open = text.find(kOpen);
    // Without an opening mark there is nothing to search from, so npos is passed on; an opening
    // mark that is never closed ends the loop as well, and the rest is copied as it stands.
    const size_t close = open == std::string_view::npos ? open : text.find(kClose, open);
    if (close == std::string_view::npos) break;
    // The name runs to the first closing mark: in "⟨a ⟨name⟩" it is "a ⟨name", which matches no
    // field called "name".
    const std::string_view name = text.substr(open + kOpen.size(), close - open - kOpen.size());
    const PromptField* found = nullptr;
    // The search does not stop at a match, so of two fields with the same name the later one
    // counts.
    for (const PromptField& field : fields)
      if (field.name == name) found = &field;
    out.append(text.substr(0, open));
    if (found != nullptr)
      out.append(found->value);
    else
      out.append(text.substr(open, close + kClose.size() - open));
    // Only the unread part of the template is searched again; inserted values are already in
    // `out`.
    text.remove_prefix(close + kClose.size());
  }
  out.append(text);
  return out;
}

bool isChinese(std::string_view lang) {
  return lang == "zh";
}

}  // namespace voltwise
