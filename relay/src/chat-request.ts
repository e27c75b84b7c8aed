// Reads the body of POST /api/chat: the tool form (system, messages, tools) or the plain form
// (system, messages, stream: true), each optionally with the learner's provider, model and apiKey.
// Anything else is refused with a RelayError before a provider is contacted.
import type { JSONSchema7 } from "@ai-sdk/provider";
import { RelayError } from "./relay-error.ts";

export interface ChatMessage {
  role: "user" | "assistant";
  content: string;
}

export interface ToolSpec {
  name: string;
  description: string;
  parameters: JSONSchema7;
}

export interface ChatRequest {
  /** "tool" answers in NDJSON records, "plain" in streamed text. */
  form: "tool" | "plain";
  system: string;
  messages: ChatMessage[];
  tools: ToolSpec[];
  /** Non-empty texts only; which of them count is decided when the model is chosen. */
  provider?: string;
  model?: string;
  apiKey?: string;
}

const notUnderstood = "the relay did not understand the request";

export function parseChatRequest(body: string): ChatRequest {
  let value: unknown;
  try {
    value = JSON.parse(body);
  } catch {
    throw new RelayError(400, `${notUnderstood} (it is not JSON)`);
  }
  if (!isRecord(value)) throw new RelayError(400, `${notUnderstood} (it is not a JSON object)`);
  const { system, messages, tools, stream } = value;
  if (typeof system !== "string") throw invalid("system must be text");
  if (!Array.isArray(messages) || messages.length === 0 || !messages.every(isChatMessage)) {
    throw invalid("messages must be a non-empty list of user and assistant messages");
  }
  if (tools !== undefined && !(Array.isArray(tools) && tools.every(isToolSpec))) {
    throw invalid("tools must be a list of tools with a name, a description and parameters");
  }
  const form = tools !== undefined && tools.length > 0 ? "tool" : "plain";
  if (form === "plain" && stream !== true) throw invalid("send tools, or stream: true for a plain answer");
  return {
    form,
    system,
    messages,
    tools: tools ?? [],
    provider: optionalText(value.provider),
    model: optionalText(value.model),
    apiKey: optionalText(value.apiKey),
  };
}

function invalid(detail: string): RelayError {
  return new RelayError(400, `${notUnderstood} (${detail})`);
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function isChatMessage(value: unknown): value is ChatMessage {
  return isRecord(value) && (value.role === "user" || value.role === "assistant") && typeof value.content === "string";
}

function isToolSpec(value: unknown): value is ToolSpec {
  return (
    isRecord(value) &&
    typeof value.name === "string" &&
    value.name !== "" &&
    typeof value.description === "string" &&
    isRecord(value.parameters)
  );
}

function optionalText(value: unknown): string | undefined {
  return typeof value === "string" && value.trim() !== "" ? value : undefined;
}
