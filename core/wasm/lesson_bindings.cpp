// Binding of the built-in lessons: a board id in, the JSON text of the board's lesson list out.
#include <emscripten/bind.h>

#include "circuit/lessons.h"

namespace voltwise {
namespace {

using emscripten::val;

// Any JavaScript value is accepted as the id; only a text can match a board, anything else gets
// the first one, as boardById does.
std::string lessonsForBoardJson(val boardId) {
  const BoardProfile& board = boardId.isString()
                                  ? boardById(std::string_view(boardId.as<std::string>()))
                                  : boardProfiles().front();
  Json out = Json::array();
  for (const Lesson& lesson : lessonsForBoard(board)) out.push_back(lessonJson(lesson));
  return out.dump();
}

}  // namespace
}  // namespace voltwise

EMSCRIPTEN_BINDINGS(voltwise_lessons) {
  emscripten::function("lessonsForBoard", &voltwise::lessonsForBoardJson);
}
