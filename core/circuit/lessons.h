// The four built-in lessons: texts, starter sketches, circuits and illustrations, made for a board
// from one template. Pure data and text; the lessons hold no state and know nothing of storage.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "circuit/boards.h"
#include "circuit/model.h"

namespace voltwise {

struct LocalizedText {
  std::string en, zh;
};

struct Lesson {
  std::string id;
  std::string stars;
  LocalizedText title, intro, parts, code;
  std::string circuit;                         // SVG text of the illustration for the board
  const CircuitModel* circuitModel = nullptr;  // shared by every board and every build of the list
};

// The circuit of lesson "blink", "button", "fade" or "nightlight": built once and never changed,
// so callers may tell a lesson's own circuit from another by identity. Any other id gives the
// "blink" model (the empty board), as board lookups fall back to their first row.
const CircuitModel& lessonCircuitModel(std::string_view lessonId);

// The lessons in their numbered order; "fade" is left out when the board has no usable PWM.
std::vector<Lesson> lessonsForBoard(const BoardProfile& board);

// The lesson as the page sees it: id, stars, title, intro, parts, code, circuit, circuitModel.
Json lessonJson(const Lesson& lesson);

}  // namespace voltwise
