// Binding of the built-in lessons: a board id in, the JSON text of the board's lesson list out.
#include <emscripten/bind.h>

#include "circuit/lessons.h"
#include "wasm/js_values.h"

namespace voltwise {
namespace {

using emscripten::val;

std::string lessonsForBoardJson(val boardId) {
  Json out = Json::array();
  for (const Lesson& lesson : lessonsForBoard(boardFromValue(boardId)))
    out.push_back(lessonJson(lesson));
  return out.dump();
}

}  // namespace
}  // namespace voltwise

EMSCRIPTEN_BINDINGS(voltwise_lessons) {
  emscripten::function("lessonsForBoard", &voltwise::lessonsForBoardJson);
}
