// The process runner's cost over running the bare tool: the same program started with
// posix_spawn, its output thrown away, and waited for. Prints runner/bare ratios at the end.
#include "toolchain/process_runner.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

// POSIX leaves this declaration to the program; runBare hands it on so the child gets this
// process's environment.
extern char** environ;

namespace {

using voltwise::host::ProcessOutput;
using voltwise::host::run_with_time_limit;

// Does next to no work, so the time is mostly that of starting and waiting. The paths are absolute
// because posix_spawn does not search PATH.
const std::vector<std::string> kExitAtOnce = {"/bin/true"};
// Writes 10,000,000 bytes, which shows what handling the output costs compared with sending it to
// /dev/null.
const std::vector<std::string> kTenMegabytes = {"/usr/bin/head", "-c", "10000000", "/dev/zero"};

void runBare(const std::vector<std::string>& command) {
  std::vector<char*> argv;
  // The pointers refer into `command`, which outlives the spawn; the null added after them marks
  // the end of the arguments.
  for (const std::string& arg : command) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  // Waiting puts the child's whole run into the measured time and leaves no zombie behind.
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    ::waitpid(pid, &status, 0);
  }
  posix_spawn_file_actions_destroy(&actions);
}

void runWithRunner(benchmark::State& state, const std::vector<std::string>& command) {
  // Copied before the loop so that the copying is not timed; `command` must hold at least the
  // program.
  const std::vector<std::string> args(command.begin() + 1, command.end());
  for (auto _ : state) {
    auto result = run_with_time_limit(command.front(), args, 600);
    benchmark::DoNotOptimize(result);
    if (!std::holds_alternative<ProcessOutput>(result)) state.SkipWithError("run failed");
  }
}

void bareTool(benchmark::State& state, const std::vector<std::string>& command) {
  for (auto _ : state) runBare(command);
}

// The work happens in child processes, so wall time is what counts. UseRealTime also appends
// "/real_time" to the benchmark's name, which main has to include when it asks for a ratio.
BENCHMARK_CAPTURE(bareTool, exit_at_once, kExitAtOnce)->UseRealTime();
BENCHMARK_CAPTURE(runWithRunner, exit_at_once, kExitAtOnce)->UseRealTime();
BENCHMARK_CAPTURE(bareTool, ten_megabytes, kTenMegabytes)->UseRealTime();
BENCHMARK_CAPTURE(runWithRunner, ten_megabytes, kTenMegabytes)->UseRealTime();

// Prints as usual and keeps each benchmark's real time for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    // With --benchmark_repetitions, the mean stands for the benchmark.
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "mean") continue;
      // run_name has no aggregate suffix, so the mean, reported after the single repetitions,
      // replaces their time under the same key.
      times_[run.run_name.str()] = run.GetAdjustedRealTime();
    }
  }

  // Prints nothing unless both benchmarks of the pair ran, as when a filter leaves one out. A
  // runner time of 3 against a bare time of 2 prints 1.50.
  void printRatio(const std::string& load) const {
    const auto bare = times_.find("bareTool/" + load);
    const auto runner = times_.find("runWithRunner/" + load);
    if (bare == times_.end() || runner == times_.end()) return;
    std::printf("runner / bare tool, %s: %.2f\n", load.c_str(), runner->second / bare->second);
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // The ratios come after the run because the reporter collects its times while the benchmarks
  // report.
  reporter.printRatio("exit_at_once/real_time");
  reporter.printRatio("ten_megabytes/real_time");
  benchmark::Shutdown();
  return 0;
}
