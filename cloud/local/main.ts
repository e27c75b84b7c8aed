// Starts the local service and prints one JSON line with its address and keys; stops it and removes
// its database when stdin closes or on SIGINT/SIGTERM. The page's browser tests run it this way.
import { startStack } from './stack.ts';

const stack = await startStack();
let stopping = false;
async function stop() {
  if (stopping) return;
  stopping = true;
  await stack.close();
  process.exit(0);
}
process.on('SIGINT', stop).on('SIGTERM', stop);
process.stdin.on('end', stop).on('close', stop).resume();
process.stdout.write(`${JSON.stringify({ url: stack.url, anonKey: stack.anonKey })}\n`);
