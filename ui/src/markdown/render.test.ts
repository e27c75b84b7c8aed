import { describe, expect, it } from 'vitest';
import { renderMarkdown } from './render';

describe('renderMarkdown', () => {
  it.each([
    ['raw HTML stays text', '<b onclick="x()">hi</b>', '&lt;b onclick=&quot;x()&quot;&gt;hi&lt;/b&gt;'],
    ['a line break inside a paragraph is kept', 'one\ntwo', 'one<br>\ntwo'],
    ['strikethrough', '~~old~~', '<s>old</s>'],
    ['tables', '| a |\n|---|\n| 1 |', '<td>1</td>'],
    ['task lists', '- [x] wired', 'type="checkbox"'],
    ['footnotes', 'LED[^1]\n\n[^1]: light', 'class="footnotes"'],
    ['bare addresses become links', 'see https://example.org', '<a href="https://example.org"'],
  ])('%s', (_, text, html) => {
    expect(renderMarkdown(text)).toContain(html);
  });

  it.each([
    ['https://example.org/x', true],
    ['http://example.org', true],
    ['mailto:kid@example.org', true],
    ['irc://irc.example.org/arduino', true],
    ['ircs://irc.example.org/arduino', true],
    ['xmpp:kid@example.org', true],
    ['relative/page.html', true],
    ['/absolute/path', true],
    ['javascript:alert(1)', false],
    ['JaVaScRiPt:alert(1)', false],
    ['data:text/html;base64,PGI+', false],
    ['file:///etc/passwd', false],
    ['vbscript:msgbox', false],
    ['ftp://example.org/file', false],
  ])('a link to %s is kept: %s', (url, kept) => {
    const html = renderMarkdown(`[link](${url})`);
    expect(html.includes('<a ')).toBe(kept);
  });

  it('opens absolute links outside the app window', () => {
    expect(renderMarkdown('[x](https://example.org)')).toContain(
      'target="_blank" rel="noopener noreferrer"',
    );
  });
});
