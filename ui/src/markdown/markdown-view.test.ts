// @vitest-environment happy-dom
import { describe, expect, it } from 'vitest';
import { renderMarkdown } from './render';
import { MarkdownView } from './streaming';

const section = (n: number) =>
  `## Step ${n}\n\nPress **Run**. 第 ${n} 步:把灯闪得更快。\n\n- one\n- two\n\n\`\`\`cpp\ndelay(${n});\n\`\`\`\n\n`;

/** The view's HTML with the parts that hold finished blocks opened up. */
function unwrapped(element: HTMLElement): string {
  const copy = element.cloneNode(true) as HTMLElement;
  for (const part of Array.from(copy.querySelectorAll('.md-part'))) part.replaceWith(...part.childNodes);
  return copy.innerHTML;
}

function wholeRender(text: string): string {
  const element = document.createElement('div');
  element.innerHTML = renderMarkdown(text);
  return element.innerHTML;
}

describe('MarkdownView', { timeout: 60_000 }, () => {
  it('shows what a whole render shows after every update, keeping finished blocks', () => {
    const text = Array.from({ length: 30 }, (_, i) => section(i + 1)).join('');
    const view = new MarkdownView(document.createElement('div'));
    let firstHeading: Element | null = null;
    for (let end = 7; end < text.length + 7; end += 7) {
      const prefix = text.slice(0, end);
      view.show(prefix);
      expect(unwrapped(view.element), `after ${end} characters`).toBe(wholeRender(prefix));
      firstHeading ??= view.element.querySelector('.md-part h2');
    }
    // The first heading was drawn once and never again; the finished blocks sit in a few parts.
    expect(view.element.querySelector('h2')).toBe(firstHeading);
    const parts = view.element.querySelectorAll(':scope > .md-part');
    expect(parts.length).toBeGreaterThan(1);
    expect(parts.length).toBeLessThan(10);
  });

  it('starts over when the text is not a continuation', () => {
    const view = new MarkdownView(document.createElement('div'));
    view.show('one\n\ntwo\n\nthree');
    view.show('other');
    expect(view.element.innerHTML).toBe(wholeRender('other'));
  });
});
