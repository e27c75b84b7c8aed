// Any bytes as the context record the page hands to buildSystemPrompt: nothing may crash or
// throw, and the prompt always ends with the language line.
#include "tutor/system_prompt.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string prompt =
      voltwise::buildSystemPromptText(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!prompt.ends_with(" Reply in English.") && !prompt.ends_with("用中文回答。")) std::abort();
  return 0;
}
