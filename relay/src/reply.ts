// Runs one turn against the chosen model and streams the answer back in the request's form:
// NDJSON records ({"t":"text"|"tool"|"error"}, each ending with "\n") for the tool form, plain
// UTF-8 text for the plain form. A failure before the first piece of the answer becomes an error
// response instead, so the app can show the provider's problem with the right status.
import { jsonSchema, streamText, tool, type LanguageModel, type ModelMessage, type TextStreamPart, type ToolSet } from "ai";
import type { ChatMessage, ChatRequest, ToolSpec } from "./chat-request.ts";
import { describeFailure, describeMidStreamFailure, type FailureContext } from "./provider-failure.ts";
import { RelayError } from "./relay-error.ts";

export interface TurnOptions {
  request: ChatRequest;
  model: LanguageModel;
  failure: FailureContext;
  timeLimitMs: number;
  /** Aborts when the client goes away; the upstream request is aborted with it. */
  clientSignal: AbortSignal;
}

export const contentTypes = {
  tool: "application/x-ndjson",
  plain: "text/plain; charset=utf-8",
} as const;

const tooSlow = "the AI took too long to answer";
const encoder = new TextEncoder();

type Part = TextStreamPart<ToolSet>;
/** What one stream part means for the client: bytes to send, the end, or nothing. */
type Step = { send: Uint8Array } | { end: "done" | "aborted" } | { fail: unknown } | null;

export async function streamTurn(options: TurnOptions): Promise<Response> {
  const { request, failure } = options;
  const upstream = new AbortController();
  let timedOut = false;
  const timer = setTimeout(() => {
    timedOut = true;
    upstream.abort();
  }, options.timeLimitMs);
  const onClientGone = () => upstream.abort();
  options.clientSignal.addEventListener("abort", onClientGone, { once: true });
  const settle = () => {
    clearTimeout(timer);
    options.clientSignal.removeEventListener("abort", onClientGone);
  };

  const parts = streamText({
    model: options.model,
    system: request.system,
    messages: toModelMessages(request.messages),
    tools: request.form === "tool" ? toToolSet(request.tools) : undefined,
    maxRetries: 0,
    abortSignal: upstream.signal,
    // The default handler prints the whole error, request body (prompts) included.
    onError: () => {},
  }).fullStream.getReader();
  const interpret = request.form === "tool" ? recordFor : textFor;
  // Some transport failures reject the read instead of arriving as an error part.
  const next = (): Promise<Step> => parts.read().then(interpret, (error: unknown) => ({ fail: error }));

  // Hold the response back until the answer has really started (or failed).
  let first: Step = null;
  while (first === null) first = await next();
  if (!("send" in first)) {
    settle();
    if ("fail" in first) throw describeFailure(first.fail, failure);
    if (timedOut) throw new RelayError(504, tooSlow);
    if (first.end === "aborted") throw new RelayError(499, "the request was cancelled");
  }

  const opening = first;
  const body = new ReadableStream<Uint8Array>({
    start(controller) {
      if ("send" in opening) controller.enqueue(opening.send);
      else controller.close(); // a complete but empty answer
    },
    async pull(controller) {
      for (;;) {
        const step = await next();
        if (step === null) continue;
        if ("send" in step) return controller.enqueue(step.send);
        settle();
        if ("end" in step && !(step.end === "aborted" && timedOut)) return controller.close();
        const message = timedOut ? tooSlow : describeMidStreamFailure("fail" in step ? step.fail : undefined, failure);
        if (request.form === "plain") {
          // Plain text has no error record: break the stream so the reply can't pass as complete.
          return controller.error(new Error(message));
        }
        controller.enqueue(record({ t: "error", v: message }));
        return controller.close();
      }
    },
    async cancel() {
      // The client hung up: stop the provider so no paid tokens stream into the void.
      settle();
      upstream.abort();
      await parts.cancel();
    },
  });
  return new Response(body, { headers: { "content-type": contentTypes[request.form] } });
}

function recordFor(read: ReadableStreamReadResult<Part>): Step {
  const common = endOf(read);
  if (common !== undefined) return common;
  const part = (read as ReadableStreamReadValueResult<Part>).value;
  if (part.type === "text-delta") return part.text ? { send: record({ t: "text", v: part.text }) } : null;
  // A call whose arguments the model garbled is dropped, as the app would drop it anyway.
  if (part.type === "tool-call" && !part.invalid && isPlainObject(part.input)) {
    return { send: record({ t: "tool", name: part.toolName, args: part.input }) };
  }
  return null;
}

function textFor(read: ReadableStreamReadResult<Part>): Step {
  const common = endOf(read);
  if (common !== undefined) return common;
  const part = (read as ReadableStreamReadValueResult<Part>).value;
  return part.type === "text-delta" && part.text ? { send: encoder.encode(part.text) } : null;
}

function endOf(read: ReadableStreamReadResult<Part>): Step | undefined {
  if (read.done) return { end: "done" };
  if (read.value.type === "error") return { fail: read.value.error };
  if (read.value.type === "abort") return { end: "aborted" };
  return undefined;
}

function record(value: object): Uint8Array {
  return encoder.encode(`${JSON.stringify(value)}\n`);
}

function isPlainObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function toModelMessages(messages: ChatMessage[]): ModelMessage[] {
  // An assistant turn that was only tool calls arrives empty; providers refuse empty text blocks.
  return messages
    .filter((message) => message.role === "user" || message.content.trim() !== "")
    .map((message) => ({ role: message.role, content: message.content }));
}

function toToolSet(tools: ToolSpec[]): ToolSet {
  // No execute function: the app applies the calls, the relay only reports them.
  return Object.fromEntries(
    tools.map((spec) => [spec.name, tool({ description: spec.description, inputSchema: jsonSchema(spec.parameters) })]),
  );
}
