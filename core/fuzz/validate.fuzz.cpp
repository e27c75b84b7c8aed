// Arbitrary bytes as the JSON text the page hands to validateCircuit. Exceptions are on in this
// build and nothing catches them: a throw is a finding, as it would abort the WebAssembly module.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "circuit/validator.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  voltwise::validateCircuitText(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
