import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ChatRequest, ToolSpec } from '../ports/ai-gateway';
import { MemoryStorage } from '../../test-support/memory-storage';
import { loadAiSettings, setStorageAdapter, storageKeys } from '../store';
import { TimeoutError } from '../time-limit';
import { RELAY_TIME_LIMIT_MS, RelayChatGateway } from './relay-gateway';

const runTool: ToolSpec = {
  name: 'run',
  description: 'Flash it.',
  parameters: { type: 'object', properties: {}, additionalProperties: false },
};
const toolRequest: ChatRequest = {
  system: 'You are a tutor.',
  messages: [{ role: 'user', content: 'hi' }],
  tools: [runTool],
};
const plainRequest: ChatRequest = { system: 'S', messages: [{ role: 'user', content: 'hi' }] };

interface Sent {
  url: string;
  init: RequestInit;
}

/** A fetch that answers with the given body pieces (text or bytes), each one chunk. */
function scriptedFetch(pieces: (string | Uint8Array)[], status = 200) {
  const sent: Sent[] = [];
  const encoder = new TextEncoder();
  const fetchFn = (url: string, init: RequestInit) => {
    sent.push({ url, init });
    const body = new ReadableStream<Uint8Array>({
      start(controller) {
        for (const piece of pieces) {
          controller.enqueue(typeof piece === 'string' ? encoder.encode(piece) : piece);
        }
        controller.close();
      },
    });
    return Promise.resolve(new Response(body, { status }));
  };
  return { sent, gateway: new RelayChatGateway('http://127.0.0.1:8787', loadAiSettings, fetchFn) };
}

async function call(pieces: (string | Uint8Array)[], request = toolRequest) {
  const { gateway, sent } = scriptedFetch(pieces);
  const progress: string[] = [];
  const result = await gateway.streamChat(request, (text) => progress.push(text));
  return { result, progress, body: JSON.parse(sent[0].init.body as string) as Record<string, unknown>, sent };
}

let storage: MemoryStorage;
beforeEach(() => {
  storage = new MemoryStorage();
  setStorageAdapter(storage);
});
afterEach(() => {
  vi.useRealTimers();
});

describe('RelayChatGateway request', () => {
  it('posts the tool form to /api/chat with one content-type header', async () => {
    const { body, sent } = await call([]);
    expect(sent[0].url).toBe('http://127.0.0.1:8787/api/chat');
    expect(sent[0].init.method).toBe('POST');
    expect(sent[0].init.headers).toEqual({ 'content-type': 'application/json' });
    expect(Object.keys(body)).toEqual(['system', 'messages', 'tools']);
    expect(body.tools).toEqual([runTool]);
  });

  it.each([
    ['no tools', plainRequest],
    ['an empty tool list', { ...plainRequest, tools: [] }],
  ])('sends the plain form with stream true for %s', async (_, request) => {
    const { body } = await call(['hi'], request);
    expect(body).toEqual({ system: 'S', messages: [{ role: 'user', content: 'hi' }], stream: true });
  });

  it.each([
    ['all three stored', { provider: 'openai', model: 'gpt-4o', key: 'sk-1' }, true],
    ['an empty key', { provider: 'openai', model: 'gpt-4o', key: '' }, false],
    ['no model', { provider: 'openai', key: 'sk-1' }, false],
  ])('with %s, the learner settings travel: %s', async (_, settings, sent) => {
    storage.setItem(storageKeys.aiSettings, JSON.stringify(settings));
    const { body } = await call([]);
    const keys = ['system', 'messages', 'tools'];
    expect(Object.keys(body)).toEqual(sent ? [...keys, 'provider', 'model', 'apiKey'] : keys);
    if (sent) expect(body).toMatchObject({ provider: 'openai', model: 'gpt-4o', apiKey: 'sk-1' });
  });
});

describe('RelayChatGateway tool form', () => {
  it.each([
    {
      name: 'records split across chunks and two in one chunk',
      pieces: ['{"t":"te', 'xt","v":"Hel"}\n{"t":"text","v":"lo"}\n'],
      text: 'Hello',
      progress: ['Hel', 'Hello'],
    },
    {
      name: 'CRLF, blank lines, junk and unknown records',
      pieces: ['{"t":"text","v":"a"}\r\n\r\n', 'not json\n{"t":"mystery"}\n[1]\n', '{"v":"x"}\n{"t":"text","v":"b"}\r\n'],
      text: 'ab',
      progress: ['a', 'ab'],
    },
    {
      name: 'an empty or missing piece still reports progress',
      pieces: ['{"t":"text","v":""}\n{"t":"text"}\n'],
      text: '',
      progress: ['', ''],
    },
    {
      name: 'a final record without a line feed',
      pieces: ['{"t":"text","v":"a"}\n{"t":"text","v":"b"}'],
      text: 'a',
      progress: ['a'],
    },
    { name: 'nothing at all', pieces: [], text: '', progress: [] },
    {
      name: 'white space kept as it came',
      pieces: ['{"t":"text","v":"  hi \\n"}\n'],
      text: '  hi \n',
      progress: ['  hi \n'],
    },
  ])('$name', async ({ pieces, text, progress }) => {
    const got = await call(pieces);
    expect(got.result).toEqual({ text, toolCalls: [] });
    expect(got.progress).toEqual(progress);
  });

  it('collects tool calls in order, without progress when there is no text', async () => {
    const { result, progress } = await call([
      '{"t":"tool","name":"setCode","args":{"source":"x"}}\n',
      '{"t":"tool","name":""}\n{"t":"tool"}\n{"t":"tool","name":"run"}\n',
      '{"t":"tool","name":"switchTab","args":[1]}\n',
    ]);
    expect(progress).toEqual([]);
    expect(result).toEqual({
      text: '',
      toolCalls: [
        { name: 'setCode', args: { source: 'x' } },
        { name: 'run', args: {} },
        { name: 'switchTab', args: {} },
      ],
    });
  });

  it('decodes a character split between two chunks once', async () => {
    const bytes = new TextEncoder().encode('{"t":"text","v":"灯💡"}\n');
    const cut = bytes.indexOf(0x81); // inside the lamp's four bytes
    const { result } = await call([bytes.slice(0, cut), bytes.slice(cut)]);
    expect(result.text).toBe('灯💡');
  });

  it.each([
    ['its text', '{"t":"error","v":"The AI provider is down."}\n', 'The AI provider is down.'],
    ['"stream error" without one', '{"t":"error","v":""}\n', 'stream error'],
  ])('fails on an error record with %s, after the progress already shown', async (_, record, message) => {
    const { gateway } = scriptedFetch(['{"t":"text","v":"Hi"}\n', record, '{"t":"text","v":"!"}\n']);
    const progress: string[] = [];
    await expect(gateway.streamChat(toolRequest, (t) => progress.push(t))).rejects.toThrow(message);
    expect(progress).toEqual(['Hi']);
  });
});

describe('RelayChatGateway plain form', () => {
  it.each([
    [['  Hel', 'lo \n'], 'Hello', ['  Hel', '  Hello \n']],
    [[' \n ', '\t'], '🤔', [' \n ', ' \n \t']],
    [[], '🤔', []],
  ])('%j gives %j', async (pieces, text, progress) => {
    const got = await call(pieces, plainRequest);
    expect(got.result).toEqual({ text, toolCalls: [] });
    expect(got.progress).toEqual(progress);
  });
});

describe('RelayChatGateway failures', () => {
  it.each([
    [401, '{"error":"invalid key"}', 'invalid key'],
    [500, '<html><body>Internal error</body></html>', 'HTTP 500'],
    [502, '{"error":""}', 'HTTP 502'],
    [429, '{"message":"slow down"}', 'HTTP 429'],
    [503, 'null', 'HTTP 503'],
  ])('status %i with body %s fails with %j', async (status, body, message) => {
    const { gateway } = scriptedFetch([body], status);
    await expect(gateway.streamChat(toolRequest, () => {})).rejects.toThrow(message);
  });

  it('fails with the status when a success has no body', async () => {
    const gateway = new RelayChatGateway('http://relay.test', loadAiSettings, () =>
      Promise.resolve(new Response(null, { status: 204 })),
    );
    await expect(gateway.streamChat(toolRequest, () => {})).rejects.toThrow('HTTP 204');
  });

  it('passes a transport failure on with its own message', async () => {
    const gateway = new RelayChatGateway('http://relay.test', loadAiSettings, () =>
      Promise.reject(new TypeError('fetch failed')),
    );
    await expect(gateway.streamChat(toolRequest, () => {})).rejects.toThrow('fetch failed');
  });

  it('aborts a stream that is still open after the time limit', async () => {
    vi.useFakeTimers();
    let signal: AbortSignal | undefined;
    // Sends one record, then keeps the body open until the request is aborted.
    const gateway = new RelayChatGateway('http://relay.test', loadAiSettings, (_url, init) => {
      signal = init.signal!;
      const body = new ReadableStream<Uint8Array>({
        start(controller) {
          controller.enqueue(new TextEncoder().encode('{"t":"text","v":"slow"}\n'));
          signal!.addEventListener('abort', () => controller.error(signal!.reason));
        },
      });
      return Promise.resolve(new Response(body));
    });
    const progress: string[] = [];
    const outcome = gateway.streamChat(toolRequest, (t) => progress.push(t)).catch((e: unknown) => e);
    await vi.advanceTimersByTimeAsync(RELAY_TIME_LIMIT_MS - 1);
    expect(signal!.aborted).toBe(false);
    expect(progress).toEqual(['slow']);
    await vi.advanceTimersByTimeAsync(1);
    const error = await outcome;
    expect(error).toBeInstanceOf(TimeoutError);
    expect(vi.getTimerCount()).toBe(0);
  });

  it('stops its timer when the call ends', async () => {
    vi.useFakeTimers();
    const { gateway } = scriptedFetch(['{"t":"text","v":"x"}\n']);
    await gateway.streamChat(toolRequest, () => {});
    expect(vi.getTimerCount()).toBe(0);
  });
});
