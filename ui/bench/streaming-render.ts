// Runs in Chromium: streams one long reply into a chat bubble, once with the page's renderer and
// once with a naive full re-render, and records the main thread's time for every update.
import { loadCore } from '../src/core';
import { renderMarkdown } from '../src/markdown/render';
import { CodeBlockWatch } from '../src/markdown/code-block-watch';
import { MarkdownView } from '../src/markdown/streaming';
import '../src/styles/page.css';
import { benchReply, records } from './reply';

type Update = (text: string) => void;

export interface Figures {
  totalMs: number;
  /** Of the total, the time before the browser lays the page out. */
  drawMs: number;
  p95Ms: number;
  maxMs: number;
  updates: number;
}

/** A chat column with one reply bubble, as on the workspace. */
function bubble(): { messages: HTMLElement; reply: HTMLElement } {
  document.body.textContent = '';
  const messages = document.createElement('div');
  messages.className = 'messages';
  messages.style.cssText = 'height: 700px; width: 360px; overflow-y: auto';
  const reply = document.createElement('div');
  reply.className = 'msg ai md';
  messages.append(reply);
  document.body.append(messages);
  return { messages, reply };
}

function stream(pieces: string[], makeUpdate: (reply: HTMLElement) => Update): Figures {
  const { messages, reply } = bubble();
  const update = makeUpdate(reply);
  const times: number[] = [];
  let drawMs = 0;
  let text = '';
  for (const [i, piece] of pieces.entries()) {
    if (i % 1000 === 0) console.log(`${i} of ${pieces.length} updates`);
    text += piece;
    const start = performance.now();
    update(text);
    drawMs += performance.now() - start;
    // The chat keeps its end in view; reading the height also makes the browser lay the page out.
    messages.scrollTop = messages.scrollHeight;
    times.push(performance.now() - start);
  }
  const sorted = [...times].sort((a, b) => a - b);
  return {
    totalMs: times.reduce((sum, t) => sum + t, 0),
    drawMs,
    p95Ms: sorted[Math.floor(sorted.length * 0.95)],
    maxMs: sorted.at(-1)!,
    updates: times.length,
  };
}

async function run() {
  const core = await loadCore();
  const streaming: (reply: HTMLElement) => Update = (reply) => {
    const view = new MarkdownView(reply);
    const watch = new CodeBlockWatch((text) => core.extractCodeBlock(text));
    return (text) => {
      view.show(text);
      watch.update(text);
    };
  };
  const naive: (reply: HTMLElement) => Update = (reply) => (text) => {
    reply.innerHTML = renderMarkdown(text);
    core.extractCodeBlock(text);
  };

  // ?kb=&records= give a smaller run for a quick look; the defaults are the benchmark.
  const query = new URLSearchParams(location.search);
  const text = benchReply(Number(query.get('kb') ?? 48) * 1024);
  const pieces = records(text, Number(query.get('records') ?? 5000));
  // Warm both paths up on a short reply so the first measured updates are not compiling code.
  const warmUp = records(benchReply(4 * 1024), 300);
  stream(warmUp, streaming);
  stream(warmUp, naive);

  return {
    replyBytes: new TextEncoder().encode(text).length,
    records: pieces.length,
    streaming: stream(pieces, streaming),
    naive: stream(pieces, naive),
  };
}

Object.assign(globalThis, { benchResult: run() });
