// How the tutor's prompt texts are written down: one text per language with ⟨field⟩ marking where
// a value goes, filled in one pass so that a value is never read as a field itself.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace voltwise {

struct PromptField {
  std::string_view name;
  std::string_view value;
};

// `text` with every ⟨name⟩ of a listed field replaced by its value; other ⟨…⟩ are left alone.
std::string fillIn(std::string_view text, std::initializer_list<PromptField> fields);

// The prompt language: Chinese for "zh", English for anything else.
bool isChinese(std::string_view lang);

}  // namespace voltwise
