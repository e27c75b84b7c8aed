// Runs one turn against the chosen model and streams the answer back in the request's form:
// NDJSON records ({"t":"text"|"tool"|"error"}, each ending with "\n") for the tool form, plain
// UTF-8 text for the plain form. A failure before the first piece of the answer becomes an error
// response instead, so the app can show the provider's problem with the right status.
//
// It talks to the provider packages' own streaming interface (`doStream`) rather than through
// the higher-level `streamText`: the relay needs no steps, tool execution or result recording,
// and skipping them roughly halves the work per turn.
import type {
  LanguageModelV3,
  LanguageModelV3FunctionTool,
  LanguageModelV3Prompt,
  LanguageModelV3StreamPart,
} from "@ai-sdk/provider";
import type { ChatMessage, ChatRequest, ToolSpec } from "./chat-request.ts";
import { describeFailure, describeMidStreamFailure, type FailureContext } from "./provider-failure.ts";
import { RelayError } from "./relay-error.ts";

export interface TurnOptions {
  request: ChatRequest;
  model: LanguageModelV3;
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

/** What one stream part means for the client: bytes to send, the end, or nothing. */
type Step = { send: Uint8Array } | { end: true } | { fail: unknown } | null;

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
  const failed = (error: unknown): RelayError => {
    if (timedOut) return new RelayError(504, tooSlow);
    if (upstream.signal.aborted) return new RelayError(499, "the request was cancelled");
    return describeFailure(error, failure);
  };

  let parts: ReadableStreamDefaultReader<LanguageModelV3StreamPart>;
  try {
    const { stream } = await options.model.doStream({
      prompt: toPrompt(request.system, request.messages),
      tools: request.form === "tool" ? request.tools.map(toFunctionTool) : undefined,
      abortSignal: upstream.signal,
    });
    parts = stream.getReader();
  } catch (error) {
    settle();
    throw failed(error);
  }
  const interpret = request.form === "tool" ? recordFor : textFor;
  // Some transport failures reject the read instead of arriving as an error part.
  const next = (): Promise<Step> =>
    parts.read().then(
      (read) => (read.done ? { end: true } : interpret(read.value)),
      (error: unknown) => ({ fail: error }),
    );

  // Hold the response back until the answer has really started (or failed).
  let first: Step = null;
  while (first === null) first = await next();
  if ("fail" in first) {
    settle();
    throw failed(first.fail);
  }
  if ("end" in first) settle();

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
        if ("end" in step) return controller.close();
        const message = timedOut ? tooSlow : describeMidStreamFailure(step.fail, failure);
        if (request.form === "plain") {
          // Plain text has no error record: break the stream so the reply can't pass as complete.
          // The error is a report about the provider, not a fault of the relay: the Node adapter
          // prints it, as one line without a stack trace.
          const broken = new Error(message);
          broken.stack = `Error: ${message}`;
          return controller.error(broken);
        }
        controller.enqueue(record({ t: "error", v: message }));
        return controller.close();
      }
    },
    async cancel() {
      // The client hung up: stop the provider so no paid tokens stream into the void.
      settle();
      upstream.abort();
      await parts.cancel().catch(() => {});
    },
  });
  // Marked as streamed, as Hono's own streaming helpers do, so that no adapter holds the first
  // pieces back to work out a length.
  return new Response(body, {
    headers: { "content-type": contentTypes[request.form], "transfer-encoding": "chunked" },
  });
}

function recordFor(part: LanguageModelV3StreamPart): Step {
  if (part.type === "text-delta") return part.delta ? { send: record({ t: "text", v: part.delta }) } : null;
  if (part.type === "tool-call") {
    // A call whose arguments the model garbled is dropped, as the app would drop it anyway.
    const args = parseArguments(part.input);
    return args ? { send: record({ t: "tool", name: part.toolName, args }) } : null;
  }
  return part.type === "error" ? { fail: part.error } : null;
}

function textFor(part: LanguageModelV3StreamPart): Step {
  if (part.type === "text-delta") return part.delta ? { send: encoder.encode(part.delta) } : null;
  return part.type === "error" ? { fail: part.error } : null;
}

function parseArguments(input: string): Record<string, unknown> | null {
  if (input.trim() === "") return {};
  try {
    const value: unknown = JSON.parse(input);
    return typeof value === "object" && value !== null && !Array.isArray(value)
      ? (value as Record<string, unknown>)
      : null;
  } catch {
    return null;
  }
}

function record(value: object): Uint8Array {
  return encoder.encode(`${JSON.stringify(value)}\n`);
}

function toPrompt(system: string, messages: ChatMessage[]): LanguageModelV3Prompt {
  const prompt: LanguageModelV3Prompt = system ? [{ role: "system", content: system }] : [];
  for (const { role, content } of messages) {
    // An assistant turn that was only tool calls arrives empty; providers refuse empty text blocks.
    if (role === "assistant" && content.trim() === "") continue;
    prompt.push({ role, content: [{ type: "text", text: content }] });
  }
  return prompt;
}

function toFunctionTool(tool: ToolSpec): LanguageModelV3FunctionTool {
  // The schema goes to the provider package as it came; the app applies the calls itself.
  return { type: "function", name: tool.name, description: tool.description, inputSchema: tool.parameters };
}
