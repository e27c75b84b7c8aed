// Answers the benchmark's "usage" messages with this process's memory (after a collection) and
// its CPU time so far, so that each process under measurement reports its own.
export function answerUsageRequests(): void {
  process.on("message", (message) => {
    if (message !== "usage") return;
    globalThis.gc?.();
    const { rss, heapUsed, external } = process.memoryUsage();
    const { user, system } = process.cpuUsage();
    process.send?.({ rss, heap: heapUsed + external, cpuMicros: user + system });
  });
}
