// The lessons' circuit models. They name board pins, never concrete pins, so one model serves
// every board; fields are written in the model's documented key order.
#include <array>

#include "circuit/lessons.h"

namespace voltwise {
namespace {

// Leaves out value and color when they are null instead of writing JSON nulls. Json keeps
// insertion order, so the order of these assignments is the key order of the output.
Json part(const char* id, const char* kind, const char* value = nullptr,
          const char* color = nullptr) {
  Json out = Json::object();
  out["id"] = id;
  out["kind"] = kind;
  if (value != nullptr) out["value"] = value;
  if (color != nullptr) out["color"] = color;
  return out;
}

// A braced pair whose first item is a string becomes an object, so this gives {"pin": "DIN"} and
// not an array.
Json pin(const char* name) {
  return Json{{"pin", name}};
}

Json terminal(const char* partId, const char* terminalName) {
  Json out = Json::object();
  out["part"] = partId;
  out["terminal"] = terminalName;
  return out;
}

// The endpoints array is created before the loop, so a net without endpoints would still carry []
// and not null.
Json net(const char* id, const char* role, std::initializer_list<Json> endpoints) {
  Json out = Json::object();
  out["id"] = id;
  out["role"] = role;
  out["endpoints"] = Json::array();
  for (const Json& endpoint : endpoints) out["endpoints"].push_back(endpoint);
  return out;
}

Json model(std::initializer_list<Json> parts, std::initializer_list<Json> nets) {
  Json out = Json::object();
  out["schemaVersion"] = 1;
  out["parts"] = Json::array();
  for (const Json& p : parts) out["parts"].push_back(p);
  out["nets"] = Json::array();
  for (const Json& n : nets) out["nets"].push_back(n);
  return out;
}

// Blink needs no wiring, so parts and nets are empty arrays. The meta key is added last and
// therefore follows nets in the output.
Json blinkModel() {
  Json out = model({}, {});
  Json meta = Json::object();
  meta["title"] = "Blink";
  meta["lessonId"] = "blink";
  out["meta"] = meta;
  return out;
}

// The button joins DIN straight to GND with no resistor of its own, which fits the lesson's
// sketch: INPUT_PULLUP holds the pin high until a press pulls it LOW.
Json buttonModel() {
  return model({part("btn1", "pushbutton"), part("r1", "resistor", "220Ω"),
                part("led1", "led", nullptr, "red")},
               {net("n_din", "signal", {pin("DIN"), terminal("btn1", "a")}),
                net("n_btn_gnd", "gnd", {terminal("btn1", "b"), pin("GND")}),
                net("n_dout", "signal", {pin("DOUT"), terminal("r1", "a")}),
                net("n_r_led", "anode", {terminal("r1", "b"), terminal("led1", "anode")}),
                net("n_led_gnd", "gnd", {terminal("led1", "cathode"), pin("GND")})});
}

Json fadeModel() {
  return model({part("r1", "resistor", "220Ω"), part("led1", "led", nullptr, "red")},
               {net("n_pwm", "pwm", {pin("PWM"), terminal("r1", "a")}),
                net("n_r_led", "anode", {terminal("r1", "b"), terminal("led1", "anode")}),
                net("n_led_gnd", "gnd", {terminal("led1", "cathode"), pin("GND")})});
}

// n_sense has three endpoints because it is the middle of a voltage divider. In the dark the
// photoresistor's resistance rises, the voltage at ADC falls and the reading drops, which is why
// the sketch maps low readings to a bright LED.
Json nightlightModel() {
  return model({part("ldr1", "photoresistor"), part("r1", "resistor", "10kΩ"),
                part("r2", "resistor", "220Ω"), part("led1", "led", nullptr, "yellow")},
               {net("n_vcc", "vcc", {pin("VCC"), terminal("ldr1", "a")}),
                net("n_sense", "sense", {terminal("ldr1", "b"), terminal("r1", "a"), pin("ADC")}),
                net("n_r1_gnd", "gnd", {terminal("r1", "b"), pin("GND")}),
                net("n_pwm", "pwm", {pin("PWM"), terminal("r2", "a")}),
                net("n_r2_led", "anode", {terminal("r2", "b"), terminal("led1", "anode")}),
                net("n_led_gnd", "gnd", {terminal("led1", "cathode"), pin("GND")})});
}

struct LessonCircuit {
  std::string_view lessonId;
  CircuitModel model;
};

}  // namespace

const CircuitModel& lessonCircuitModel(std::string_view lessonId) {
  // Built once, on the first call, and kept until the program ends, so callers may hold on to the
  // returned reference or its address.
  static const std::array<LessonCircuit, 4> circuits = {{
      {"blink", blinkModel()},
      {"button", buttonModel()},
      {"fade", fadeModel()},
      {"nightlight", nightlightModel()},
  }};
  for (const LessonCircuit& circuit : circuits)
    if (circuit.lessonId == lessonId) return circuit.model;
  // An unknown id gets the first entry, so blink has to stay at the front for the fallback to
  // remain the empty circuit.
  return circuits.front().model;
}

}  // namespace voltwise
