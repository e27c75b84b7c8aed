// How the bindings read JavaScript values: any value may arrive where a text is expected.
#pragma once

#include <emscripten/val.h>

#include "circuit/boards.h"

namespace voltwise {

// Only a text can name a board; anything else gets the first row, as boardById does.
inline const BoardProfile& boardFromValue(const emscripten::val& id) {
  return id.isString() ? boardById(std::string_view(id.as<std::string>()))
                       : boardProfiles().front();
}

}  // namespace voltwise
