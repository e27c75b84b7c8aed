// A pseudo-terminal standing in for the board in the desktop tests: Python's pty module holds its
// near end, prints the far end's path (the port the app lists and listens to) and writes there
// what the test asks for: text, or a flood of numbered lines at a given rate. Closing the board
// closes the near end, as a board that is unplugged.
import { spawn } from 'node:child_process';
import { createInterface } from 'node:readline';
import { testEnvironment, waitUntil } from './desktop-driver.mjs';

const BOARD = String.raw`
import json, os, pty, sys, time
near, far = pty.openpty()
print(os.ttyname(far), flush=True)
os.close(far)  # only the app holds the far end

def send(data):
    while data:
        data = data[os.write(near, data):]

for request in sys.stdin:
    request, lines = json.loads(request), 0
    if "text" in request:
        send(request["text"].encode())
    else:
        start, tick = time.monotonic(), 0.01
        for step in range(1, int(request["seconds"] / tick) + 1):
            chunk = b""
            while len(chunk) < request["bytesPerSecond"] * tick:
                chunk += b"light:%d,dark:%d\r\n" % (lines % 1024, lines % 7)
                lines += 1
            send(chunk)
            time.sleep(max(0, start + step * tick - time.monotonic()))
    print(json.dumps({"lines": lines}), flush=True)
os.close(near)
`;

export class Board {
  static async start() {
    const child = spawn('python3', ['-c', BOARD], { env: testEnvironment(), stdio: ['pipe', 'pipe', 'inherit'] });
    const answers = [];
    createInterface({ input: child.stdout }).on('line', (line) => answers.push(line));
    const port = await waitUntil('the board’s port', () => answers.shift());
    return new Board(child, answers, port);
  }

  constructor(child, answers, port) {
    this.child = child;
    this.answers = answers;
    this.port = port;
  }

  async request(what) {
    this.child.stdin.write(`${JSON.stringify(what)}\n`);
    return JSON.parse(await waitUntil('the board to finish', () => this.answers.shift(), { timeoutMs: 120_000 }));
  }

  // Sends `text` as the board's sketch would print it.
  send(text) {
    return this.request({ text });
  }

  // Numbered lines "light:N,dark:M" at `bytesPerSecond` for `seconds`; gives how many it sent.
  async flood(bytesPerSecond, seconds) {
    return (await this.request({ bytesPerSecond, seconds })).lines;
  }

  // The board goes away (the cable pulled).
  unplug() {
    this.child.stdin.end();
  }
}
