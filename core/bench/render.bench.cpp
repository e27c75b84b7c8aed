// Cost of drawing a circuit: the lesson circuits, and random valid circuits of 10, 100 and 1000
// parts in both views. The pictures are redrawn on every screen update, so the lessons should each
// take well under 20 µs, and the cost should grow linearly: the summary prints nanoseconds per part
// and the ratio (1000-part time) / (100-part time), which stays near 10 when it does.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "bench/bench_support.h"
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

void drawModel(benchmark::State& state, Renderer render, const Json& model, int partCount) {
  const BoardProfile& board = boardById("mega");
  for (auto _ : state) benchmark::DoNotOptimize(render(model, board));
  state.SetItemsProcessed(state.iterations() * std::max(partCount, 1));
}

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
      return reporter.cpuTime[std::string(view.name) + "/" + name];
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
