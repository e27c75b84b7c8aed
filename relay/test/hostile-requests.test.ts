// Requests no app would send, written byte by byte to the running relay (as `npm start` runs it).
// After each one a normal turn must still be answered; the relay must not log a client's leaving
// or its broken request as its own failure, nor print a stack trace.
import assert from "node:assert/strict";
import { connect, type Socket } from "node:net";
import { after, before, describe, test } from "node:test";
import { openaiText, startFakeProvider, type FakeProvider } from "./fake-provider.ts";
import { startRelayProcess, type RelayProcess } from "./relay-process.ts";
import { conversation, tools, within } from "./setup.ts";

const hi = openaiText("Hi");
const answered = '{"t":"text","v":"Hi"}\n';
const turn = JSON.stringify({ ...conversation, tools });
/** The relay's limit for receiving one request, short so that the slow clients' rows end soon. */
const requestTimeLimitMs = 2000;
const maxBodyBytes = 1024 * 1024;

const head = (headers: string) =>
  `POST /api/chat HTTP/1.1\r\nHost: relay\r\nContent-Type: application/json\r\n${headers}\r\n`;
const turnRequest = (headers = "") => `${head(`Content-Length: ${Buffer.byteLength(turn)}\r\n${headers}`)}${turn}`;
const chunked = (data: string) => `${Buffer.byteLength(data).toString(16)}\r\n${data}\r\n`;

interface Exchange {
  socket: Socket;
  /** What the relay has answered so far. */
  answer(): string;
  /** Resolves once the connection has closed, whichever side closed it. */
  closed: Promise<void>;
}

interface Row {
  name: string;
  /** Plays the client's part; `provider` scripts the fake's reply where a row needs its own. */
  play(exchange: Exchange, provider: FakeProvider): Promise<void>;
  /** What the relay answers on the connection (null: nothing is asked of it). */
  answer: RegExp | null;
  /** The statuses the relay logs for it (none when Node refuses the request before the relay sees it). */
  logged: number[];
}

/** Writes one byte a second until the relay closes the connection; a minute of it fails the row. */
async function trickle(exchange: Exchange, text: string): Promise<void> {
  let gone = false;
  void exchange.closed.then(() => (gone = true));
  for (const byte of text.slice(0, 60)) {
    if (gone) return;
    exchange.socket.write(byte);
    await Promise.race([exchange.closed, new Promise((resolve) => setTimeout(resolve, 1000))]);
  }
  if (!gone) throw new Error("the relay kept reading a request for a minute");
}

/** Resolves once `count` complete responses have arrived. */
async function responses(exchange: Exchange, count: number): Promise<void> {
  const deadline = Date.now() + 60_000;
  while (completeResponses(exchange.answer()) < count) {
    if (exchange.socket.closed) throw new Error(`the connection closed after: ${exchange.answer()}`);
    if (Date.now() > deadline) throw new Error(`waited 60 s for ${count} responses: ${exchange.answer()}`);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

/** How many whole HTTP/1.1 responses (with a length or chunked) the text holds. */
function completeResponses(text: string): number {
  let count = 0;
  for (let rest = text; ; count++) {
    const end = rest.indexOf("\r\n\r\n");
    if (end < 0) return count;
    const headers = rest.slice(0, end).toLowerCase();
    const body = rest.slice(end + 4);
    const length = /\r\ncontent-length: (\d+)/.exec(headers);
    if (length) {
      if (Buffer.byteLength(body) < Number(length[1])) return count;
      rest = Buffer.from(body).subarray(Number(length[1])).toString();
    } else {
      const last = body.indexOf("\r\n0\r\n\r\n");
      if (last < 0) return count;
      rest = body.slice(last + 7);
    }
  }
}

const rows: Row[] = [
  {
    name: "an oversized chunked body",
    play: async (exchange) => {
      exchange.socket.write(head("Transfer-Encoding: chunked\r\n"));
      const piece = chunked("x".repeat(64 * 1024));
      for (let sent = 0; sent < maxBodyBytes * 1.2; sent += 64 * 1024) exchange.socket.write(piece);
      exchange.socket.write("0\r\n\r\n");
      await responses(exchange, 1);
    },
    answer: /^HTTP\/1\.1 413 /,
    logged: [413],
  },
  {
    name: "an oversized body with its Content-Length",
    play: async (exchange) => {
      const size = Math.round(maxBodyBytes * 1.2);
      exchange.socket.write(head(`Content-Length: ${size}\r\n`));
      exchange.socket.write("x".repeat(size));
      await responses(exchange, 1);
    },
    answer: /^HTTP\/1\.1 413 /,
    logged: [413],
  },
  {
    name: "a body that stops half way, then the connection closes",
    play: async (exchange) => {
      exchange.socket.write(`${head(`Content-Length: ${Buffer.byteLength(turn)}\r\n`)}${turn.slice(0, 100)}`);
      exchange.socket.destroy();
      await exchange.closed;
    },
    answer: null,
    logged: [400],
  },
  {
    name: "a body sent one byte a second",
    play: async (exchange) => {
      exchange.socket.write(head(`Content-Length: ${Buffer.byteLength(turn)}\r\n`));
      await trickle(exchange, turn);
    },
    answer: /^HTTP\/1\.1 408 /,
    logged: [400],
  },
  {
    name: "a request head sent one byte a second",
    play: (exchange) => trickle(exchange, turnRequest()),
    answer: /^HTTP\/1\.1 408 /,
    logged: [],
  },
  {
    name: "a broken chunk encoding",
    play: async (exchange) => {
      exchange.socket.write(`${head("Transfer-Encoding: chunked\r\n")}zz\r\n{}\r\n0\r\n\r\n`);
      await exchange.closed;
    },
    answer: /^HTTP\/1\.1 400 /,
    logged: [400],
  },
  {
    name: "a request head over 64 KiB",
    play: async (exchange) => {
      exchange.socket.write(turnRequest(`X-Padding: ${"p".repeat(65 * 1024)}\r\n`));
      await exchange.closed;
    },
    answer: /^HTTP\/1\.1 431 /,
    logged: [],
  },
  {
    name: "two pipelined requests",
    play: async (exchange) => {
      exchange.socket.write(turnRequest() + turnRequest());
      await responses(exchange, 2);
    },
    answer: new RegExp(`^HTTP/1\\.1 200 [^]*${answered}[^]*HTTP/1\\.1 200 [^]*${answered}`),
    logged: [200, 200],
  },
  {
    name: "a client that leaves while the provider streams",
    play: async (exchange, provider) => {
      const { hungUp } = provider.reply({ pieces: hi.slice(0, 1), hold: true });
      exchange.socket.write(turnRequest());
      const deadline = Date.now() + 60_000;
      while (!exchange.answer().includes(answered) && Date.now() < deadline) {
        await new Promise((resolve) => setTimeout(resolve, 20));
      }
      exchange.socket.destroy();
      await within(hungUp, "the provider's request to end");
    },
    answer: new RegExp(`^HTTP/1\\.1 200 [^]*${answered}`),
    logged: [200],
  },
];

describe("hostile requests against the running relay", () => {
  let fake: FakeProvider;
  let relay: RelayProcess;
  before(async () => {
    fake = await startFakeProvider();
    relay = await startRelayProcess({
      RELAY_DEFAULT_PROVIDER: "openai",
      RELAY_DEFAULT_MODEL: "gpt-test",
      RELAY_DEFAULT_API_KEY: "relay-key",
      RELAY_OPENAI_BASE_URL: `${fake.url}/v1`,
      RELAY_RATE_LIMIT_BURST: "1000",
      RELAY_MAX_BODY_BYTES: String(maxBodyBytes),
      RELAY_REQUEST_TIME_LIMIT_MS: String(requestTimeLimitMs),
    });
  });
  after(async () => {
    await relay?.stop();
    await fake?.close();
  });

  /** The relay's log lines for turns, in order. */
  const turnLines = () => relay.output().match(/^POST \/api\/chat .*$/gm) ?? [];

  for (const row of rows) {
    test(`${row.name}, then a normal turn`, async () => {
      fake.reply({ pieces: hi });
      const linesBefore = turnLines().length;
      const { port, hostname } = new URL(relay.url);
      const socket = connect(Number(port), hostname);
      await new Promise((resolve, reject) => socket.once("connect", resolve).once("error", reject));
      let answer = "";
      socket.on("data", (chunk: Buffer) => (answer += chunk.toString()));
      socket.on("error", () => {}); // the relay may reset a connection it refuses
      const closed = new Promise<void>((resolve) => socket.once("close", () => resolve()));
      await row.play({ socket, answer: () => answer, closed }, fake);
      socket.destroy();
      if (row.answer) assert.match(answer, row.answer);

      fake.reply({ pieces: hi });
      const response = await fetch(`${relay.url}/api/chat`, {
        method: "POST",
        headers: { "content-type": "application/json" },
        body: turn,
      });
      assert.equal(response.status, 200);
      assert.equal(await response.text(), answered);

      // The row's own lines may come after the normal turn's.
      const expected = linesBefore + row.logged.length + 1;
      await relay.waitForOutput(`${expected} turn lines`, () => turnLines().length >= expected);
      const statuses = turnLines()
        .slice(linesBefore)
        .map((line) => Number(line.split(" ")[2]));
      assert.deepEqual(
        statuses.sort((a, b) => a - b),
        [...row.logged, 200].sort((a, b) => a - b),
        `the relay's lines:\n${turnLines().slice(linesBefore).join("\n")}`,
      );
    });
  }

  test("printed no stack trace and no server error", () => {
    assert.equal(relay.ended(), false);
    assert.doesNotMatch(relay.output(), /^\s+at /m);
    assert.doesNotMatch(relay.output(), /Error|unexpected/);
  });
});
