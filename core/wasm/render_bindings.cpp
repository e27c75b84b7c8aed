// Bindings of the two circuit pictures: the model comes as JSON text, the picture goes back as SVG
// text, or null when the text is not JSON or the model cannot be drawn.
#include <emscripten/bind.h>

#include "circuit/board_artwork.h"
#include "circuit/breadboard.h"
#include "circuit/circuit_picture.h"
#include "circuit/schematic.h"
#include "wasm/js_values.h"

namespace voltwise {
namespace {

using emscripten::val;

Json modelOf(const val& json) {
  return json.isString() ? parseJsonText(json.as<std::string>()) : Json(Json::value_t::discarded);
}

val textOrNull(const std::optional<std::string>& text) {
  return text ? val(*text) : val::null();
}

val renderSchematicText(val json, val boardId) {
  Json model = modelOf(json);
  if (model.is_discarded()) return val::null();
  return textOrNull(renderSchematic(model, boardFromValue(boardId)));
}

val renderBreadboardText(val json, val boardId) {
  Json model = modelOf(json);
  if (model.is_discarded()) return val::null();
  return textOrNull(renderBreadboard(model, boardFromValue(boardId)));
}

std::string emptyBoardPictureText(val boardId) {
  return emptyBoardPicture(boardFromValue(boardId));
}

std::string escapeSvgTextOf(std::string text) {
  return escapeSvgText(text);
}

std::string ledFillColorText(val color) {
  Json value = color.isString() ? Json(color.as<std::string>()) : Json();
  return std::string(ledFillColor(&value));
}

// The net as JSON text; text that is not JSON reads as a net without role or endpoints.
std::string schematicNetColorText(val json) {
  return std::string(schematicNetColor(modelOf(json)));
}

std::string breadboardNetColorText(val json) {
  return std::string(breadboardNetColor(modelOf(json)));
}

}  // namespace
}  // namespace voltwise

EMSCRIPTEN_BINDINGS(voltwise_render) {
  emscripten::function("renderSchematic", &voltwise::renderSchematicText);
  emscripten::function("renderBreadboard", &voltwise::renderBreadboardText);
  emscripten::function("emptyBoardPicture", &voltwise::emptyBoardPictureText);
  emscripten::function("escapeSvgText", &voltwise::escapeSvgTextOf);
  emscripten::function("ledFillColor", &voltwise::ledFillColorText);
  emscripten::function("schematicNetColor", &voltwise::schematicNetColorText);
  emscripten::function("breadboardNetColor", &voltwise::breadboardNetColorText);
}
