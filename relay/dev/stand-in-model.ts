// A stand-in local model server for trying the relay and the app without a real provider. It
// speaks the OpenAI Chat Completions streaming format on 127.0.0.1 and answers every turn with
// "You said: ⟨the last user message⟩" in a few pieces. A message "/tool NAME {json}" makes it call
// that tool instead (when the request offers tools); a short message that mentions the circuit,
// the code or running it gets a demo reply with updateCircuit, setCode or run (a resistor or
// pin 9: a circuit or sketch the offline help has something to say about). A message "/hold …"
// gets its reply held half-way until a message "/release" comes: tests see a partial reply that
// way however busy the machine is.
// dev/stand-in-relay.ts starts it together with a relay that uses it as the built-in AI.
import { createServer, type IncomingMessage, type ServerResponse } from "node:http";
import type { AddressInfo } from "node:net";
import { openaiEvents } from "../test/fake-provider.ts";

const pause = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

const chunk = (delta: object, finish_reason: string | null = null) => ({
  id: "chatcmpl-fake",
  object: "chat.completion.chunk",
  created: Math.floor(Date.now() / 1000),
  model: "fake",
  choices: [{ index: 0, delta, finish_reason }],
});

interface ChatBody {
  messages?: { role: string; content: unknown }[];
  tools?: unknown[];
}

// What the stand-in shows off when the child's message (not one of the app's long hidden turns)
// mentions it, so the app can be tried end to end: a sketch for the editor, a new circuit, a run.
const sketch = [
  "void setup() {",
  "  pinMode(13, OUTPUT);",
  "}",
  "",
  "void loop() {",
  "  digitalWrite(13, HIGH);",
  "  delay(200);",
  "  digitalWrite(13, LOW);",
  "  delay(200);",
  "}",
  "",
].join("\n");
const twoLeds = {
  parts: [
    { id: "r1", kind: "resistor", value: "220Ω" },
    { id: "led1", kind: "led", color: "red" },
    { id: "r2", kind: "resistor", value: "220Ω" },
    { id: "led2", kind: "led", color: "green" },
  ],
  nets: [
    { role: "signal", endpoints: [{ pin: "DOUT" }, { part: "r1", terminal: "a" }] },
    {
      role: "anode",
      endpoints: [
        { part: "r1", terminal: "b" },
        { part: "led1", terminal: "anode" },
      ],
    },
    { role: "pwm", endpoints: [{ pin: "PWM" }, { part: "r2", terminal: "a" }] },
    {
      role: "anode",
      endpoints: [
        { part: "r2", terminal: "b" },
        { part: "led2", terminal: "anode" },
      ],
    },
    {
      role: "gnd",
      endpoints: [{ part: "led1", terminal: "cathode" }, { part: "led2", terminal: "cathode" }, { pin: "GND" }],
    },
  ],
};
// Two slips the app's offline help catches: an LED with no resistor, and code driving pin 9
// while the LED is wired to pin 8 (DOUT on the Mega).
const bareLed = {
  parts: [{ id: "led1", kind: "led", color: "green" }],
  nets: [
    { role: "signal", endpoints: [{ pin: "DOUT" }, { part: "led1", terminal: "anode" }] },
    { role: "gnd", endpoints: [{ part: "led1", terminal: "cathode" }, { pin: "GND" }] },
  ],
};
const pinNine = sketch.replaceAll("13", "9");
const demos: { when: RegExp; text: string; tool: string; args: object }[] = [
  {
    when: /resistor|电阻/i,
    text: "I took the **resistor** out. 🔌",
    tool: "updateCircuit",
    args: bareLed,
  },
  {
    when: /pin 9|9 号/i,
    text: `Now it blinks **pin 9**:\n\n\`\`\`cpp\n${pinNine}\`\`\`\n`,
    tool: "setCode",
    args: { source: pinNine },
  },
  {
    when: /circuit|wire|电路/i,
    text: "I added a **green LED** on its own pin, with its own resistor. 🔌",
    tool: "updateCircuit",
    args: twoLeds,
  },
  {
    when: /code|cool|faster|代码/i,
    text: `Let's make it blink **faster**:\n\n\`\`\`cpp\n${sketch}\`\`\`\n\n- \`delay(200)\` waits 0.2 s\n- smaller number, faster blink ✨`,
    tool: "setCode",
    args: { source: sketch },
  },
  { when: /\b(run|flash)\b|烧录|运行/i, text: "Ready to try it on your board? ▶", tool: "run", args: {} },
];

function toolCall(name: string, args: string): object[] {
  const half = args.length >> 1;
  return [
    chunk({
      tool_calls: [{ index: 0, id: "call_fake", type: "function", function: { name, arguments: args.slice(0, half) } }],
    }),
    chunk({ tool_calls: [{ index: 0, function: { arguments: args.slice(half) } }] }),
    chunk({}, "tool_calls"),
  ];
}

function words(text: string): object[] {
  return [chunk({ role: "assistant", content: "" }), ...text.split(/(?<= )/).map((word) => chunk({ content: word }))];
}

function lastUserText(body: ChatBody): string {
  const last = [...(body.messages ?? [])].reverse().find((m) => m.role === "user");
  return typeof last?.content === "string" ? last.content : "";
}

// Replies held half-way, each waiting for the next "/release".
const held = new Set<() => void>();

/** A hold taken when the request arrives, before any piece is written: a client can only send its
 * "/release" after it has seen a piece, so the release always finds the hold. */
function holdUntilRelease(): Promise<void> {
  return new Promise((release) => held.add(release));
}

function answer(body: ChatBody): object[] {
  const said = lastUserText(body);
  if (said === "/release") {
    for (const release of held) release();
    held.clear();
    return [...words("Released."), chunk({}, "stop")];
  }
  const offersTools = (body.tools?.length ?? 0) > 0;
  const call = /^\/tool (\w+)\s*(\{.*\})?\s*$/s.exec(said);
  if (call && offersTools) return [...words("On it! "), ...toolCall(call[1]!, call[2] ?? "{}")];
  const demo = said.length < 120 && offersTools ? demos.find((d) => d.when.test(said)) : undefined;
  if (demo) return [...words(demo.text), ...toolCall(demo.tool, JSON.stringify(demo.args))];
  return [...words(`You said: ${said}`), chunk({}, "stop")];
}

async function serve(req: IncomingMessage, res: ServerResponse): Promise<void> {
  let text = "";
  for await (const piece of req) text += piece;
  if (req.method !== "POST" || !req.url?.endsWith("/chat/completions")) {
    res.writeHead(404, { "content-type": "application/json" }).end('{"error":{"message":"not found"}}');
    return;
  }
  let body: ChatBody;
  try {
    body = JSON.parse(text) as ChatBody;
  } catch {
    res.writeHead(400, { "content-type": "application/json" }).end('{"error":{"message":"body is not JSON"}}');
    return;
  }
  const hold = lastUserText(body).startsWith("/hold ") ? holdUntilRelease() : null;
  res.writeHead(200, { "content-type": "text/event-stream" });
  const events = openaiEvents(answer(body));
  const holdAfter = events.length >> 1;
  for (const [i, event] of events.entries()) {
    if (res.destroyed) return;
    res.write(event);
    await (hold && i === holdAfter ? hold : pause(40));
  }
  res.end();
}

/** Listens on 127.0.0.1 (port 0: a free one) and gives the OpenAI-compatible base URL. */
export function startStandInModel(port: number): Promise<{ baseUrl: string; close(): void }> {
  // A request that fails half-way (the client left) ends its connection instead of the process.
  const server = createServer((req, res) => {
    serve(req, res).catch(() => res.destroy());
  });
  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(port, "127.0.0.1", () =>
      resolve({
        baseUrl: `http://127.0.0.1:${(server.address() as AddressInfo).port}/v1`,
        close: () => server.close(),
      }),
    );
  });
}
