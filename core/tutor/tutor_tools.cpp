/*
 * Builds the JSON list that tells the model which tools it may call and with which parameters.
 * Small helpers each produce one kind of schema node; circuitParameters() nests them for the
 * circuit, and buildToolSpecs() puts the results into one array of tool records. That array is
 * built once, on first use, and both public functions read from it. Keys keep the order in which
 * they are added, so reordering statements in a helper changes the text that is sent. Tool and
 * field names must match those the call normaliser looks up, or the model's calls are dropped.
 */
#include "tutor/tutor_tools.h"

#include <initializer_list>
#include <string_view>
#include <vector>

#include "circuit/boards.h"
#include "circuit/model.h"

namespace voltwise {
namespace {

// Every object schema, nested ones too, refuses properties it does not list; `required` is left
// out when nothing is.
Json objectSchema(Json properties, std::initializer_list<const char*> required = {}) {
  Json schema = {{"type", "object"}, {"properties", std::move(properties)}};
  // Without required names the key is missing altogether, as for `run` and `clearCode`, instead of
  // being an empty list.
  if (required.size() > 0) schema["required"] = Json::array();
  for (const char* name : required) schema["required"].push_back(name);
  schema["additionalProperties"] = false;
  return schema;
}

Json typed(const char* type, const char* description = nullptr) {
  Json schema = {{"type", type}};
  if (description != nullptr) schema["description"] = description;
  return schema;
}

// An enum carries no `type`: the listed values say it all.
template <typename Texts>
Json oneOf(const Texts& values, const char* description = nullptr) {
  // `Texts` can be any range whose items convert to string_view: an array, a vector or an
  // initializer_list. The text is copied into the schema, so the views need to last only for this
  // call.
  Json schema = {{"enum", Json::array()}};
  for (std::string_view value : values) schema["enum"].push_back(value);
  if (description != nullptr) schema["description"] = description;
  return schema;
}

Json arrayOf(Json items, const char* description = nullptr, int minItems = 0) {
  Json schema = {{"type", "array"}};
  if (description != nullptr) schema["description"] = description;
  // Zero means no lower limit and writes no `minItems`.
  if (minItems > 0) schema["minItems"] = minItems;
  schema["items"] = std::move(items);
  return schema;
}

Json tool(const char* name, const char* description, Json parameters) {
  return {{"name", name}, {"description", description}, {"parameters", std::move(parameters)}};
}

// Taken from the terminal table, so a kind added there enters the `kind` enum by itself. The
// terminal names spelled out in the updateCircuit description are plain text and have to be edited
// by hand.
std::vector<std::string_view> partKinds() {
  std::vector<std::string_view> kinds;
  for (const PartKindTerminals& row : terminalTable()) kinds.push_back(row.kind);
  return kinds;
}

Json circuitParameters() {
  constexpr std::string_view kColors[] = {"red", "green", "yellow", "blue", "white"};
  constexpr std::string_view kRoles[] = {"gnd", "vcc", "signal", "pwm", "sense", "anode"};
  // Only `id` and `kind` are required; `value` and `color` may be left out, since not every part
  // has them.
  const Json part = objectSchema({{"id", typed("string", "stable unique id like led1, r1")},
                                  {"kind", oneOf(partKinds())},
                                  {"value", typed("string", "e.g. 220Ω, 10kΩ, 10µF")},
                                  {"color", oneOf(kColors)}},
                                 {"id", "kind"});
  // No field is required because an endpoint holds either `pin` or `part` with `terminal`. The
  // schema does not express that choice; the updateCircuit description puts it in words.
  const Json endpoint = objectSchema(
      {{"part", typed("string")}, {"terminal", typed("string")}, {"pin", oneOf(kBoardPinNames)}});
  // A net joins endpoints, so fewer than two would connect nothing; `minItems` states this and
  // `role` stays optional.
  const Json net = objectSchema(
      {{"role", oneOf(kRoles)}, {"endpoints", arrayOf(endpoint, nullptr, 2)}}, {"endpoints"});
  return objectSchema(
      {{"parts", arrayOf(part, "components (max 6)")},
       {"nets", arrayOf(net, "electrical connections; each net wires 2+ endpoints together")}},
      {"parts", "nets"});
}

// The braces form a JSON array because each element is a record, not a name and value pair. Tools
// without parameters pass Json::object(), which writes `properties` as {}; a default Json would be
// null.
Json buildToolSpecs() {
  return {
      tool(
          "loadLesson",
          "Open a numbered lesson (1-based) in the workspace — loads its starter code and circuit.",
          objectSchema({{"lesson", typed("integer", "lesson number, starting at 1")}}, {"lesson"})),
      tool(
          "setCode",
          "Replace the code in the editor with a complete Arduino sketch. Use this to give the kid "
          "code instead of only writing it in chat.",
          objectSchema({{"source", typed("string", "the full .ino sketch")}}, {"source"})),
      tool("setChildInfo",
           "Save the kid's name and age once they tell you (first-run onboarding). Call this as "
           "soon as you learn both.",
           objectSchema(
               {{"name", typed("string")}, {"age", typed("integer", "the kid's age in years")}},
               {"name", "age"})),
      tool(
          "updateCircuit",
          "Replace the circuit (wiring diagram). The kid can only change the circuit by talking to "
          "you — you compose it from the known parts. Describe WHO connects to WHO via nets; you "
          "do NOT place breadboard holes, the app lays it out. Board pins use semantic names: LED, "
          "DOUT, DIN, PWM, ADC, VCC, GND (the app prints the real pin number for the board). Each "
          "part has FIXED terminal names — use these EXACT strings in endpoint.terminal (nothing "
          "else): led → anode, cathode; resistor → a, b; pushbutton → a, b; photoresistor → a, b; "
          "potentiometer → t1, wiper, t2; capacitor → pos, neg; npn → base, collector, emitter; "
          "buzzer → pos, neg. Every net must list at least 2 endpoints, and each endpoint is "
          "EITHER {pin} OR {part, terminal} (never both). An LED must have a series resistor. Give "
          "the full parts + nets list each time, then explain in one kid-friendly sentence what "
          "changed.",
          circuitParameters()),
      tool("saveCourse",
           "Save the kid's current circuit + code as a new named course (so they can load it again "
           "later). Use when they made something new, or when the circuit has changed a lot from "
           "the lesson — suggest a fun short name.",
           objectSchema({{"name", typed("string", "a short fun course name")}}, {"name"})),
      tool("loadCourse",
           "Open a saved or built-in course by its id (ids are listed in the context).",
           objectSchema({{"courseId", typed("string")}}, {"courseId"})),
      tool("switchTab",
           "Switch the right panel between the circuit view and the code view. Use it to steer "
           "attention — show 'circuit' when explaining the wiring, 'code' when it's time to write "
           "or read the program.",
           objectSchema({{"tab", oneOf(std::initializer_list<std::string_view>{"circuit", "code"},
                                       "which view to show")}},
                        {"tab"})),
      tool("run",
           "Compile the current code and flash it to the board. Only when the kid is ready to try "
           "it on real hardware.",
           objectSchema(Json::object())),
      tool("clearCode", "Empty the code editor.", objectSchema(Json::object())),
  };
}

}  // namespace

// The function-local static is initialised once, even when several threads make the first call
// together, and the returned reference stays valid afterwards.
const Json& tutorToolSpecs() {
  static const Json specs = buildToolSpecs();
  return specs;
}

// Writes the text anew on each call; dump() without an indent gives the compact form.
std::string tutorTools() {
  return tutorToolSpecs().dump();
}

}  // namespace voltwise
