// @vitest-environment happy-dom
import { describe, expect, it } from 'vitest';
import { renderMarkdown } from './render';
import { CodeBlockWatch } from './code-block-watch';
import { MarkdownView, StreamingMarkdown } from './streaming';

// One reply with the block kinds whose ends are easy to get wrong while text is still arriving.
const reply = [
  'Hi Mia! Here is the plan:',
  'Setext heading',
  '===',
  '',
  '- tight item',
  '- another item',
  '',
  '1. loose item',
  '',
  '2. second loose item',
  '',
  'A paragraph with a lazy',
  'continuation and `inline code`, **bold**, ~~old~~ and https://example.org.',
  '> a quote',
  'lazily continued',
  '',
  '```cpp',
  'void setup() {',
  '  pinMode(13, OUTPUT);',
  '}',
  '```',
  '| pin | use |',
  '|---|---|',
  '| 13 | LED |',
  '',
  '    indented code',
  '',
  '灯会一闪一闪的。试试把 `delay(500)` 改小一点!',
  '- [x] wired',
  '- [ ] flashed',
  '***',
  'The end.',
].join('\n');

/** The view's HTML with the parts that hold finished blocks opened up. */
function unwrapped(element: HTMLElement): string {
  const copy = element.cloneNode(true) as HTMLElement;
  for (const part of Array.from(copy.querySelectorAll('.md-part'))) part.replaceWith(...part.childNodes);
  return copy.innerHTML;
}

/** A whole render as the browser holds it. */
function wholeRender(text: string): string {
  const element = document.createElement('div');
  element.innerHTML = renderMarkdown(text);
  return element.innerHTML;
}

/**
 * Feeds a reply in pieces of `step` characters (never half a character, as the relay's decoder
 * never gives one); after each update the HTML patches, and the view drawn from them, must match
 * a whole render.
 */
function streamInSteps(text: string, step: number) {
  const characters = Array.from(text);
  const renderer = new StreamingMarkdown();
  const view = new MarkdownView(document.createElement('div'));
  let shown = '';
  let finalChars = 0;
  for (let end = Math.min(step, characters.length); ; end = Math.min(end + step, characters.length)) {
    const prefix = characters.slice(0, end).join('');
    const { reset, final, open } = renderer.update(prefix);
    if (reset) finalChars = 0;
    const kept = reset ? '' : shown.slice(0, finalChars);
    finalChars = kept.length + final.length;
    shown = kept + final + open;
    expect(shown, `after ${end} characters`).toBe(renderMarkdown(prefix));
    view.show(prefix);
    expect(unwrapped(view.element), `view after ${end} characters`).toBe(wholeRender(prefix));
    if (end === characters.length) return { renderer, shown, openLength: open.length };
  }
}

// Each case renders a reply hundreds of times over; a busy machine needs more than the default time.
describe('StreamingMarkdown', { timeout: 60_000 }, () => {
  it.each([2, 3, 17])('gives the whole render after every piece of %i characters', (step) => {
    streamInSteps(reply, step);
  });

  it('keeps the open part to the last block', () => {
    const { openLength } = streamInSteps(reply, 17);
    expect(openLength).toBeLessThan(30);
  });

  // Texts whose rendering changes when a later line arrives; fed one character at a time, so every
  // split between two records is tried.
  it.each([
    ['a fence split across records', 'Try this:\n\n```cpp\nvoid loop() {}\n```\nDone.\n\n```\nopen'],
    ['backticks inside a code block', '```\nconst char* s = "``";\n````\n\nafter'],
    ['a list continuing across blank lines', '- one\n- two\n\n- three\n\n  more of three\n\nafter'],
    ['an ordered list after a paragraph', 'Steps:\n1. wire\n2. run\n\n10. count\n11. stop'],
    ['CJK text and emoji', '灯会一闪一闪的。🎉\n\n试试把 `delay(500)` 改小一点!\n- 第一步\n- 第二步 🔌\n\n好的'],
    ['a paragraph that becomes a setext heading', 'Title\n---\nbody\n\nOther\n===\n\nend'],
    ['a paragraph that becomes a table', '| pin | use |\n|---|---|\n| 13 | LED |\n\nnext'],
    ['a quote continued lazily', '> a quote\nlazily continued\n\nafter'],
    ['a thematic break after a paragraph', 'one\n***\ntwo\n\n- - -\nthree'],
  ])('matches the whole render at every split of %s', (_, text) => {
    streamInSteps(text, 1);
  });

  it.each([
    ['a reference definition at the end', 'See [the docs][d].\n\nMore text.\n\n[d]: https://example.org\n'],
    ['a footnote', 'LED[^1] glows.\n\nMore.\n\n[^1]: a light\n'],
    ['an inline footnote', 'First^[one] and\n\nthen^[two].\n'],
  ])('renders whole from the moment the reply holds %s', (_, text) => {
    streamInSteps(text, 1);
  });

  it('starts over when the text is not a continuation', () => {
    const view = new MarkdownView(document.createElement('div'));
    view.show('one\n\ntwo\n\nthree');
    view.show('other');
    expect(view.element.innerHTML).toBe(wholeRender('other'));
    const renderer = new StreamingMarkdown();
    renderer.update('one\n\ntwo\n\nthree');
    const patch = renderer.update('other');
    expect(patch).toEqual({ reset: true, final: '', open: renderMarkdown('other') });
  });
});

describe('MarkdownView', { timeout: 60_000 }, () => {
  const section = (n: number) =>
    `## Step ${n}\n\nPress **Run**. 第 ${n} 步:把灯闪得更快。\n\n- one\n- two\n\n\`\`\`cpp\ndelay(${n});\n\`\`\`\n\n`;

  it('draws finished blocks once, into a few parts, and keeps the open text node as it grows', () => {
    const text = Array.from({ length: 30 }, (_, i) => section(i + 1)).join('');
    const view = new MarkdownView(document.createElement('div'));
    let firstHeading: Element | null = null;
    for (let end = 7; end < text.length + 7; end += 7) {
      view.show(text.slice(0, end));
      firstHeading ??= view.element.querySelector('.md-part h2');
    }
    expect(view.element.querySelector('h2')).toBe(firstHeading);
    const parts = view.element.querySelectorAll(':scope > .md-part');
    expect(parts.length).toBeGreaterThan(1);
    expect(parts.length).toBeLessThan(10);

    view.show(`${text}A growing line`);
    const line = view.element.lastElementChild!.firstChild;
    view.show(`${text}A growing line that goes on`);
    expect(view.element.lastElementChild!.firstChild).toBe(line);
    expect(line!.textContent).toBe('A growing line that goes on');
  });
});

describe('CodeBlockWatch', () => {
  // A stand-in finder: the first closed fence; the watch must agree with it on every prefix.
  const calls: string[] = [];
  const extract = (text: string) => {
    calls.push(text);
    return /```\w*\n([\s\S]*?)```/.exec(text)?.[1] ?? null;
  };

  it('agrees with the finder on every prefix while asking it only when backticks arrive', () => {
    const watch = new CodeBlockWatch(extract);
    calls.length = 0;
    for (let end = 1; end <= reply.length; end++) {
      expect(watch.update(reply.slice(0, end))).toBe(extract(reply.slice(0, end)));
      calls.pop();
    }
    expect(calls.length).toBeLessThanOrEqual(4);
    expect(watch.update('```\nx\n```')).toBe('x\n');
  });
});
