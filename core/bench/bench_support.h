// What the core's benchmarks share: random valid circuits (the same seed gives the same circuit)
// and a reporter that keeps each benchmark's CPU time for the summary.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "circuit/model.h"
#include "circuit/validator.h"

namespace voltwise {

inline Json endpointOf(const std::string& part, std::string_view terminal) {
  Json out = Json::object();
  out["part"] = part;
  out["terminal"] = terminal;
  return out;
}

// Parts of every kind, wired as real circuits tend to be: terminals join a net of a nearby part,
// a signal pin, or one of the two supply nets, which grow with the circuit.
inline Json randomCircuit(int partCount, unsigned seed) {
  std::mt19937 random(seed);
  const auto kinds = terminalTable();
  constexpr std::string_view kSignalPins[] = {"LED", "DOUT", "DIN", "PWM", "ADC"};
  Json model = Json::object();
  model["schemaVersion"] = 1;
  model["parts"] = Json::array();
  Json nets = Json::array();
  Json gnd = Json::array({Json{{"pin", "GND"}}});
  Json vcc = Json::array({Json{{"pin", "VCC"}}});
  for (int i = 0; i < partCount; ++i) {
    const PartKindTerminals& kind = kinds[random() % kinds.size()];
    const std::string id = std::string(kind.kind.substr(0, 3)) + std::to_string(i);
    Json part = Json::object();
    part["id"] = id;
    part["kind"] = kind.kind;
    if (kind.kind == "resistor") part["value"] = "220Ω";
    if (kind.kind == "led") part["color"] = "green";
    model["parts"].push_back(part);
    for (std::string_view terminal : kind.terminals) {
      const unsigned choice = random() % 10;
      if (choice < 4 && !nets.empty()) {
        const size_t nearby = nets.size() - 1 - random() % std::min<size_t>(nets.size(), 4);
        nets[nearby]["endpoints"].push_back(endpointOf(id, terminal));
      } else if (choice < 7) {
        Json net = Json::object();
        net["role"] = "signal";
        net["endpoints"] =
            Json::array({Json{{"pin", kSignalPins[random() % std::size(kSignalPins)]}},
                         endpointOf(id, terminal)});
        nets.push_back(net);
      } else if (choice < 9) {
        gnd.push_back(endpointOf(id, terminal));
      } else {
        vcc.push_back(endpointOf(id, terminal));
      }
    }
  }
  nets.push_back(Json{{"role", "gnd"}, {"endpoints", gnd}});
  nets.push_back(Json{{"role", "vcc"}, {"endpoints", vcc}});
  for (Json& net : nets)
    if (net["endpoints"].size() < 2) net["endpoints"].push_back(Json{{"pin", "GND"}});
  model["nets"] = nets;
  if (!validateCircuit(&model).ok) {
    std::fprintf(stderr, "random circuit of %d parts does not validate\n", partCount);
    std::abort();
  }
  return model;
}

// Remembers CPU time per call (in each benchmark's own unit) by benchmark name for the summary: on
// a shared machine the wall-clock time also counts the time other processes held the core.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) cpuTime[run.benchmark_name()] = run.GetAdjustedCPUTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> cpuTime;
};

}  // namespace voltwise
