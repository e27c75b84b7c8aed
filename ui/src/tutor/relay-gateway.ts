// RelayChatGateway: the AIGatewayPort over the chat relay's `POST /api/chat`. With tools the relay
// answers newline-delimited JSON records (text pieces, tool calls, an error); without, plain
// streamed text. The learner's own provider, model and key travel with a request when start-up's
// credentials function gives them; it is asked afresh for every call, so a change in the settings
// applies to the next turn.
import type {
  AIGatewayPort,
  ChatRequest,
  ChatResult,
  ToolCall,
} from '../ports/ai-gateway';
import { TimeoutError } from '../time-limit';

/** The relay call gives up (aborts the request and its body) after this long. */
export const RELAY_TIME_LIMIT_MS = 245_000;

/** The learner's own AI provider, model and key. */
export interface ChatCredentials {
  provider: string;
  model: string;
  key: string;
}

type Fetch = (input: string, init: RequestInit) => Promise<Response>;

export class RelayChatGateway implements AIGatewayPort {
  private readonly endpoint: string;

  /** `credentials`: the learner's own provider, model and key, or null for the built-in AI. */
  constructor(
    baseUrl: string,
    private readonly credentials: () => Promise<ChatCredentials | null>,
    // Looked up at call time, so tests can replace the global fetch after construction.
    private readonly fetchFn: Fetch = (input, init) => fetch(input, init),
  ) {
    this.endpoint = new URL('/api/chat', baseUrl).href;
  }

  async streamChat(
    request: ChatRequest,
    onProgress: (textSoFar: string) => void,
  ): Promise<ChatResult> {
    const credentials = await this.credentials();
    const toolForm = (request.tools?.length ?? 0) > 0;
    const body = {
      system: request.system,
      messages: request.messages.map(({ role, content }) => ({ role, content })),
      ...(toolForm
        ? {
            tools: request.tools!.map(({ name, description, parameters }) => ({
              name,
              description,
              parameters,
            })),
          }
        : { stream: true }),
      ...(credentials && {
        provider: credentials.provider,
        model: credentials.model,
        apiKey: credentials.key,
      }),
    };

    const abort = new AbortController();
    const timer = setTimeout(() => abort.abort(), RELAY_TIME_LIMIT_MS);
    try {
      const response = await this.fetchFn(this.endpoint, {
        method: 'POST',
        headers: { 'content-type': 'application/json' },
        body: JSON.stringify(body),
        signal: abort.signal,
      });
      if (!response.ok || !response.body) throw new Error(await relayErrorText(response));
      const chunks = decodedChunks(response.body);
      return toolForm ? await readRecords(chunks, onProgress) : await readPlain(chunks, onProgress);
    } catch (error) {
      // Whatever the transport reports for an abort, the caller sees the page's time-out.
      if (abort.signal.aborted) throw new TimeoutError('The chat relay took too long to answer.');
      throw error;
    } finally {
      clearTimeout(timer);
    }
  }
}

/** The message of a failed response: the relay's own `error` text, else "HTTP <status>". */
export async function relayErrorText(response: Response): Promise<string> {
  const fallback = `HTTP ${response.status}`;
  try {
    const body: unknown = JSON.parse(await response.text());
    const error = (body as { error?: unknown } | null)?.error;
    return typeof error === 'string' && error !== '' ? error : fallback;
  } catch {
    return fallback;
  }
}

// UTF-8 in streaming mode: a character split across two chunks comes out once both halves are in.
async function* decodedChunks(body: ReadableStream<Uint8Array>): AsyncGenerator<string> {
  const reader = body.getReader();
  const decoder = new TextDecoder('utf-8');
  let finished = false;
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if ((finished = done)) break;
      yield decoder.decode(value, { stream: true });
    }
  } finally {
    // Stopped early (an error record): close the connection instead of leaving it streaming.
    if (!finished) reader.cancel().catch(() => undefined);
  }
}

async function readRecords(
  chunks: AsyncIterable<string>,
  onProgress: (textSoFar: string) => void,
): Promise<ChatResult> {
  let buffer = '';
  let text = '';
  const toolCalls: ToolCall[] = [];
  for await (const chunk of chunks) {
    buffer += chunk;
    let newline: number;
    while ((newline = buffer.indexOf('\n')) >= 0) {
      const line = buffer.slice(0, newline).trim();
      buffer = buffer.slice(newline + 1);
      if (line === '') continue;
      const record = parseRecord(line);
      if (!record) continue;
      if (record.t === 'text') {
        if (typeof record.v === 'string') text += record.v;
        onProgress(text);
      } else if (record.t === 'tool' && typeof record.name === 'string' && record.name !== '') {
        toolCalls.push({ name: record.name, args: isObject(record.args) ? record.args : {} });
      } else if (record.t === 'error') {
        throw new Error(typeof record.v === 'string' && record.v !== '' ? record.v : 'stream error');
      }
    }
  }
  // The relay ends every record with a line feed; a cut-off last line is not a record.
  return { text, toolCalls };
}

async function readPlain(
  chunks: AsyncIterable<string>,
  onProgress: (textSoFar: string) => void,
): Promise<ChatResult> {
  let text = '';
  for await (const chunk of chunks) {
    text += chunk;
    onProgress(text);
  }
  return { text: text.trim() || '🤔', toolCalls: [] };
}

function parseRecord(line: string): Record<string, unknown> | null {
  try {
    const value: unknown = JSON.parse(line);
    return isObject(value) ? value : null;
  } catch {
    return null;
  }
}

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}
