// Bindings of the tutor's text helpers: text in, text (or null) out.
#include <emscripten/bind.h>

#include "tutor/extract_code_block.h"

namespace voltwise {
namespace {

using emscripten::val;

// Anything that is not a text holds no code block.
val extractCodeBlockText(val reply) {
  if (!reply.isString()) return val::null();
  auto block = extractCodeBlock(reply.as<std::string>());
  return block ? val(*block) : val::null();
}

}  // namespace
}  // namespace voltwise

EMSCRIPTEN_BINDINGS(voltwise_tutor) {
  emscripten::function("extractCodeBlock", &voltwise::extractCodeBlockText);
}
