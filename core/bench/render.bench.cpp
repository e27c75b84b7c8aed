// Cost of drawing a circuit: the lesson circuits, and random valid circuits of 10, 100 and 1000
// parts in both views. The pictures are redrawn on every screen update, so the lessons should each
// take well under 20 µs, and the cost should grow linearly: the summary prints nanoseconds per part
// and the ratio (1000-part time) / (100-part time), which stays near 10 when it does.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>

#include "circuit/breadboard.h"
#include "circuit/lessons.h"
#include "circuit/schematic.h"
#include "circuit/validator.h"

namespace voltwise {
namespace {

using Renderer = std::optional<std::string> (*)(const CircuitModel&, const BoardProfile&);

struct View {
  const char* name;
  Renderer render;
};
constexpr View kViews[] = {{"schematic", &renderSchematic}, {"breadboard", &renderBreadboard}};
constexpr int kSizes[] = {10, 100, 1000};

Json endpointOf(const std::string& part, std::string_view terminal) {
  Json out = Json::object();
  out["part"] = part;
  out["terminal"] = terminal;
  return out;
}

// Parts of every kind, wired as real circuits tend to be: terminals join a net of a nearby part,
// a signal pin, or one of the two supply nets, which grow with the circuit.
Json randomCircuit(int partCount, unsigned seed) {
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

void drawModel(benchmark::State& state, Renderer render, const Json& model, int partCount) {
  const BoardProfile& board = boardById("mega");
  for (auto _ : state) benchmark::DoNotOptimize(render(model, board));
  state.SetItemsProcessed(state.iterations() * std::max(partCount, 1));
}

// Remembers CPU nanoseconds per call by benchmark name for the summary: on a shared machine the
// wall-clock time also counts the time other processes held the core.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) nanoseconds[run.benchmark_name()] = run.GetAdjustedCPUTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> nanoseconds;
};

}  // namespace
}  // namespace voltwise

int main(int argc, char** argv) {
  using namespace voltwise;
  static std::map<std::string, Json> models;
  for (const char* lesson : {"blink", "button", "fade", "nightlight"})
    models[lesson] = lessonCircuitModel(lesson);
  for (int size : kSizes) models[std::to_string(size)] = randomCircuit(size, 2026u + size);

  for (const View& view : kViews) {
    for (const auto& [name, model] : models) {
      const int partCount = static_cast<int>(model["parts"].size());
      benchmark::RegisterBenchmark(
          (std::string(view.name) + "/" + name).c_str(),
          [render = view.render, &model = model, partCount](benchmark::State& state) {
            drawModel(state, render, model, partCount);
          })
          ->Unit(benchmark::kNanosecond);
    }
  }
  benchmark::Initialize(&argc, argv);
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  std::printf("\nSummary (board: mega, CPU time)\n");
  for (const View& view : kViews) {
    auto time = [&](const std::string& name) {
      return reporter.nanoseconds[std::string(view.name) + "/" + name];
    };
    for (const char* lesson : {"blink", "button", "fade", "nightlight"})
      std::printf("  %-10s lesson %-10s %8.0f ns per picture\n", view.name, lesson, time(lesson));
    for (int size : kSizes)
      std::printf("  %-10s %4d parts        %8.1f ns per part\n", view.name, size,
                  time(std::to_string(size)) / size);
    std::printf("  %-10s ratio 1000 parts / 100 parts: %.2f\n", view.name,
                time("1000") / time("100"));
  }
  benchmark::Shutdown();
  return 0;
}
