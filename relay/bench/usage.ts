// Answers the benchmark's questions about this process: "cpu" with its CPU time so far, "usage"
// also with its memory after a collection. Each process under measurement reports its own.
export function answerUsageRequests(): void {
  process.on("message", (message) => {
    if (message !== "usage" && message !== "cpu") return;
    const { user, system } = process.cpuUsage();
    if (message === "cpu") return void process.send?.({ cpuMicros: user + system });
    globalThis.gc?.();
    const { rss, heapUsed, external } = process.memoryUsage();
    process.send?.({ rss, heap: heapUsed + external, cpuMicros: user + system });
  });
}
