// The tutor's nine tools as the model reads them with every turn: names, descriptions and JSON
// Schema parameters, all of them instructions to the model. What a call of a tool does is decided
// elsewhere (tutor_action.h checks it, the page carries it out).
#pragma once

#include <string>

#include "circuit/js_text.h"

namespace voltwise {

// The ToolSpecs {name, description, parameters} in the order they are always sent: loadLesson,
// setCode, setChildInfo, updateCircuit, saveCourse, loadCourse, switchTab, run, clearCode.
const Json& tutorToolSpecs();

// tutorToolSpecs() as compact JSON text.
std::string tutorTools();

}  // namespace voltwise
