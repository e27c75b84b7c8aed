// Runs in Chromium: streams one long reply into the chat, once through the workspace's chat
// component and once with a naive full re-render, one update per task as records arrive. User
// timing marks bound every update (and, for the chat, its Markdown and code-block steps); the
// runner reads their thread times from a trace of the main thread.
import { render } from 'preact';
import { loadCore, type Core } from '../src/core';
import { CodeBlockWatch } from '../src/markdown/code-block-watch';
import { renderMarkdown } from '../src/markdown/render';
import { StreamingMarkdown } from '../src/markdown/streaming';
import { uiStrings } from '../src/strings';
import '../src/styles/page.css';
import type { ChatBubble } from '../src/tutor/bubbles';
import { ChatMessages } from '../src/workspace/ChatMessages';
import type { ScreenProps } from '../src/workspace/use-model-state';
import { benchReply, records } from './reply';

type Update = (text: string) => void;

/** Wall-clock milliseconds of every update, in order; thread times come from the trace. */
export type WallTimes = number[];

/** Marks a region as `<name>/start` and `<name>/end`; the runner pairs them in order. */
function marked<T, A extends unknown[], R>(name: string, run: (this: T, ...args: A) => R) {
  return function (this: T, ...args: A): R {
    performance.mark(`${name}/start`);
    try {
      return run.apply(this, args);
    } finally {
      performance.mark(`${name}/end`);
    }
  };
}

// The chat's Markdown and code-block steps, timed inside each update. The wrapper calls the
// methods with the instance as `this`.
/* eslint-disable @typescript-eslint/unbound-method */
StreamingMarkdown.prototype.update = marked('markdown', StreamingMarkdown.prototype.update);
CodeBlockWatch.prototype.update = marked('code-block', CodeBlockWatch.prototype.update);
/* eslint-enable @typescript-eslint/unbound-method */

/** Some earlier talk above the reply, as on the workspace after a few turns. */
function earlierBubbles(): ChatBubble[] {
  const bubbles: ChatBubble[] = [];
  for (let turn = 1; turn <= Number(new URLSearchParams(location.search).get('turns') ?? 8); turn++) {
    bubbles.push({ role: 'user', text: `Question ${turn}: why does the light blink?` });
    bubbles.push({ role: 'ai', text: benchReply(1500), md: true });
    bubbles.push({ role: 'system', text: uiStrings.zh.codeApplied });
  }
  bubbles.push({ role: 'user', text: 'Explain all the steps again, please.' });
  return bubbles;
}

/** The chat column at its size on the workspace, with its earlier talk drawn by the chat. */
function chatColumn(core: Core): { root: HTMLElement; props: ScreenProps; earlier: ChatBubble[] } {
  render(null, document.body);
  document.body.textContent = '';
  const root = document.createElement('div');
  root.style.cssText = 'display: flex; flex-direction: column; height: 700px; width: 390px';
  document.body.append(root);
  const model = { core, strings: uiStrings.zh, applyCode: () => {} };
  const earlier = earlierBubbles();
  const props = {
    model,
    state: { chatBubbles: earlier, thinkingShown: false },
  } as unknown as ScreenProps;
  render(<ChatMessages {...props} />, root);
  return { root, props, earlier };
}

/** The reply drawn by the workspace's chat: each record replaces the last bubble. */
function chatUpdate(core: Core): Update {
  const { root, props, earlier } = chatColumn(core);
  return (text) => {
    const chatBubbles: ChatBubble[] = [...earlier, { role: 'ai', text, md: true }];
    render(<ChatMessages model={props.model} state={{ ...props.state, chatBubbles }} />, root);
  };
}

/** The whole reply rendered again on every record, and the whole reply searched for code. */
function naiveUpdate(core: Core): Update {
  const { root } = chatColumn(core);
  const messages = root.querySelector<HTMLElement>('.messages')!;
  const reply = document.createElement('div');
  reply.className = 'msg ai md';
  messages.append(reply);
  return (text) => {
    reply.innerHTML = renderMarkdown(text);
    core.extractCodeBlock(text);
    messages.scrollTop = messages.scrollHeight;
  };
}

/** Feeds the pieces one per task, as the relay's records arrive, and times every update. */
function stream(name: string, pieces: string[], update: Update): Promise<WallTimes> {
  const channel = new MessageChannel();
  const times: WallTimes = [];
  let text = '';
  return new Promise((done) => {
    channel.port1.onmessage = () => {
      text += pieces[times.length];
      const start = performance.now();
      marked(name, update)(text);
      times.push(performance.now() - start);
      if (times.length % 1000 === 0) console.log(`${name}: ${times.length} of ${pieces.length} updates`);
      if (times.length < pieces.length) channel.port2.postMessage(null);
      else done(times);
    };
    channel.port2.postMessage(null);
  });
}

const renderers: Record<string, (core: Core) => Update> = { chat: chatUpdate, naive: naiveUpdate };

/** Waits until the chat has loaded its Markdown renderer, which it does with the first reply. */
async function loadMarkdown(core: Core) {
  chatUpdate(core)('*warm*');
  while (!document.querySelector('.msg.md em')) await new Promise((r) => setTimeout(r, 10));
}

async function setUp() {
  const core = await loadCore();
  await loadMarkdown(core);
  const query = new URLSearchParams(location.search);
  const text = benchReply(Number(query.get('kb') ?? 48) * 1024);
  const pieces = records(text, Number(query.get('records') ?? 5000));
  // Both paths run once on a short reply, so that the measured updates are not compiling code.
  const warmUp = records(benchReply(4 * 1024), 300);
  for (const [name, make] of Object.entries(renderers)) await stream(`warm-${name}`, warmUp, make(core));
  return {
    replyBytes: new TextEncoder().encode(text).length,
    records: pieces.length,
    /** Streams the reply with one renderer; the runner traces each run on its own. */
    run: (name: string) => stream(name, pieces, renderers[name](core)),
  };
}

const ready = setUp();
Object.assign(globalThis, { bench: ready });
