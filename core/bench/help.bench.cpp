// Cost of the offline help against the validator it sits beside: the pin check on a 2,000-line
// sketch and a 100-part circuit, the safety hints on that circuit, and a run's text explained for
// that sketch. The page works them out again whenever the code or the circuit changes, so each
// should stay within a few validator runs; the summary prints microseconds per call and the ratio
// to the validator measured in the same run.
//
//   bench_help [--inputs-to=FILE] [benchmark flags]
//
// --inputs-to writes the sketch, the circuit and the run text as JSON, for help.bench.mjs to time
// the same work in the WebAssembly module.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>

#include "bench/bench_support.h"
#include "circuit/boards.h"
#include "help/circuit_safety.h"
#include "help/pin_check.h"
#include "help/run_output.h"

namespace voltwise {
namespace {

// A long sketch as children's sketches grow: named pins, a setup, a loop of blocks that light,
// read, fade and beep, helper functions, comments and texts.
std::string longSketch(int lines) {
  std::string code =
      "// A very long light show\n#define BUZZER 10\nconst int ledPin = 8;\nconst int fadePin = "
      "9;\nconst byte sensorPin = A0;\nint buttonPin = 2;\nint counter = 0;\n\nvoid setup() {\n"
      "  pinMode(ledPin, OUTPUT);\n  pinMode(fadePin, OUTPUT);\n  pinMode(buttonPin, "
      "INPUT_PULLUP);\n  Serial.begin(9600);\n}\n\nvoid loop() {\n";
  int written = 16;
  for (int block = 0; written < lines - 12; ++block, written += 10) {
    code += "  // step " + std::to_string(block) + ": blink, read, fade, beep\n";
    code += "  digitalWrite(ledPin, HIGH);\n  delay(" + std::to_string(50 + block % 7) + ");\n";
    code += "  if (digitalRead(buttonPin) == LOW) { counter++; }\n";
    code += "  int light" + std::to_string(block) + " = analogRead(sensorPin);\n";
    code += "  analogWrite(fadePin, light" + std::to_string(block) + " / 4);\n";
    code += "  Serial.println(\"step " + std::to_string(block) + " (done)\");\n";
    code += "  tone(BUZZER, " + std::to_string(220 + block) + ", 20);\n";
    code += "  digitalWrite(ledPin, LOW);\n";
    code += "  for (int i = 0; i < 3; i++) { digitalWrite(13 - i, HIGH); }\n";
  }
  code += "}\n";
  for (int line = written; line < lines - 1; ++line) code += "// the end\n";
  return code;
}

// What the compiler says when the last line of that sketch lost its ";".
std::string runText(const std::string& code) {
  const int lines = static_cast<int>(std::count(code.begin(), code.end(), '\n'));
  return "▶ Compiling…\n/tmp/run/voltwise_sketch/voltwise_sketch.ino: In function 'void "
         "loop()':\n/tmp/run/voltwise_sketch/voltwise_sketch.ino:" +
         std::to_string(lines) +
         ":1: error: expected ';' before '}' token\n }\n ^\n\nCompilation error: exit status "
         "1\n\n❌ Compile failed — check the line above.";
}

}  // namespace
}  // namespace voltwise

int main(int argc, char** argv) {
  using namespace voltwise;
  static const std::string code = longSketch(2000);
  static const Json circuit = randomCircuit(100, 2126u);
  static const std::string output = runText(code);
  const BoardProfile& board = boardById("mega");

  for (int i = 1; i < argc; ++i) {
    constexpr std::string_view kFlag = "--inputs-to=";
    if (std::string_view(argv[i]).starts_with(kFlag)) {
      std::ofstream(argv[i] + kFlag.size())
          << Json{{"code", code}, {"circuit", circuit}, {"output", output}}.dump();
      std::memmove(argv + i, argv + i + 1, sizeof(char*) * static_cast<size_t>(argc - i));
      --argc;
      --i;
    }
  }

  const struct {
    const char* name;
    void (*run)(const BoardProfile&);
  } kWork[] = {
      {"validator (baseline)",
       [](const BoardProfile&) { benchmark::DoNotOptimize(validateCircuit(&circuit)); }},
      {"pin check",
       [](const BoardProfile& b) {
         benchmark::DoNotOptimize(checkSketchPins(code, &circuit, b, "en"));
       }},
      {"safety hints",
       [](const BoardProfile& b) {
         benchmark::DoNotOptimize(circuitSafetyHints(&circuit, b, "en"));
       }},
      {"run text explained",
       [](const BoardProfile&) { benchmark::DoNotOptimize(explainRunOutput(output, code, "en")); }},
  };
  for (const auto& work : kWork) {
    benchmark::RegisterBenchmark(work.name, [&board, run = work.run](benchmark::State& state) {
      for (auto _ : state) run(board);
    })->Unit(benchmark::kMicrosecond);
  }
  benchmark::Initialize(&argc, argv);
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  const double baseline = reporter.cpuTime["validator (baseline)"];
  std::printf(
      "\nSummary (native, board: mega, %zu-byte sketch of 2000 lines, %zu parts, CPU time)\n",
      code.size(), circuit["parts"].size());
  for (const auto& work : kWork) {
    // In the benchmarks' unit: microseconds.
    const double us = reporter.cpuTime[work.name];
    std::printf("  %-22s %9.1f µs per call  %6.2f× the validator\n", work.name, us, us / baseline);
  }
  benchmark::Shutdown();
  return 0;
}
