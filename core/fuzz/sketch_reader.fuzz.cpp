// Any bytes as a sketch: the reader, the pin check and the run-output explanations must not crash
// or throw, every use they report stands on a line of the text, a pin they call known is one the
// text could have written, and the serial speed is one a port could run at.
#include "help/sketch_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "circuit/boards.h"
#include "circuit/lessons.h"
#include "help/pin_check.h"
#include "help/run_output.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace voltwise;
  const std::string_view code(reinterpret_cast<const char*>(data), size);
  const int lines = 1 + static_cast<int>(std::count(code.begin(), code.end(), '\n'));
  for (const PinUse& use : readSketchPins(code)) {
    if (use.line < 1 || use.line > lines) std::abort();
    if (use.pin && (use.pin->value < 0 || use.pin->value > 9999)) std::abort();
    if ((use.call == PinCall::PinMode) == (use.mode == PinModeArg::None)) std::abort();
  }
  if (const long speed = sketchSerialSpeed(code); speed < 1 || speed > kHighestSerialSpeed)
    std::abort();
  for (const BoardProfile& board : boardProfiles()) {
    for (const Hint& hint : checkSketchPins(code, &lessonCircuitModel("nightlight"), board, "en"))
      if (hint.line < 1 || hint.line > lines || hint.text.empty()) std::abort();
  }
  // The same bytes as a run's text, and as the sketch beside it.
  if (auto hint = explainRunOutput(code, code, "zh"); hint && hint->text.empty()) std::abort();
  return 0;
}
