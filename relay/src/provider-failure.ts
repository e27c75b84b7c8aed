// Turns whatever a provider package reports as a failure into a RelayError with a text a parent
// can act on. The provider's own words are kept only where they explain a refused request;
// response bodies are otherwise never passed on or logged.
import { APICallError } from "@ai-sdk/provider";
import { RelayError } from "./relay-error.ts";

export interface FailureContext {
  providerLabel: string;
  model: string;
  /** The relay's own key and account: a refusal is the relay owner's problem, not the learner's. */
  builtIn: boolean;
}

const maxProviderWords = 200;

/** A failure before the reply started: becomes the HTTP status and JSON error of the response. */
export function describeFailure(error: unknown, context: FailureContext): RelayError {
  const provider = capitalised(context.providerLabel);
  if (!APICallError.isInstance(error))
    return new RelayError(502, `${provider} sent an answer the relay could not read`);
  const status = error.statusCode;
  if (status === undefined)
    return new RelayError(502, `couldn't connect to ${context.providerLabel} — try again in a few minutes`);
  if (status === 401 || status === 403) {
    return context.builtIn
      ? new RelayError(502, "the built-in AI's own key was refused — add your own API key in settings for now")
      : new RelayError(401, `${provider} did not accept this API key`);
  }
  if (status === 404) return new RelayError(404, `${provider} has no model called “${context.model}”`);
  if (status === 429) {
    return context.builtIn
      ? new RelayError(503, "the built-in AI is very busy — wait a minute and try again")
      : new RelayError(
          429,
          `${provider} says this key asked too often or ran out of credit — wait a minute, or check the account`,
        );
  }
  if (status >= 500) return new RelayError(502, `${provider} is having trouble right now — try again in a few minutes`);
  const words = providerWords(error.responseBody);
  return new RelayError(400, words ? `${provider} refused the request: ${words}` : `${provider} refused the request`);
}

/** A failure after the reply started: becomes the text of the stream's last record. */
export function describeMidStreamFailure(error: unknown, context: FailureContext): string {
  // A provider's error event carries its own message; a broken connection's does not help a parent.
  const words = error instanceof Error ? undefined : providerWords(error);
  const stopped = `${capitalised(context.providerLabel)} stopped partway through the answer`;
  return words ? `${stopped}: ${words}` : stopped;
}

/** The short message a provider put in its error (JSON text or an already parsed object). */
function providerWords(body: unknown): string | undefined {
  let value = body;
  if (typeof value === "string") {
    try {
      value = JSON.parse(value);
    } catch {
      return undefined;
    }
  }
  const message = findMessage(value);
  if (!message) return undefined;
  const short = message.trim().replace(/\s+/g, " ").replace(/\.$/, "");
  return short.length > maxProviderWords ? `${short.slice(0, maxProviderWords - 1)}…` : short || undefined;
}

// Providers nest their message differently: {error:{message}}, {message}, [{error:{message}}].
function findMessage(value: unknown, depth = 0): string | undefined {
  if (depth > 3 || value === null || typeof value !== "object") return undefined;
  if (Array.isArray(value)) return findMessage(value[0], depth + 1);
  const record = value as Record<string, unknown>;
  if (typeof record.message === "string") return record.message;
  if (typeof record.error === "string") return record.error;
  return findMessage(record.error, depth + 1);
}

function capitalised(label: string): string {
  return label.charAt(0).toUpperCase() + label.slice(1);
}
