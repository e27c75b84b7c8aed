import { describe, expect, it } from 'vitest';
import { MAX_LINE_BYTES, SerialLines } from './serial-lines';

const bytes = (text: string) => new TextEncoder().encode(text);

describe('the simulated board’s serial lines', () => {
  it.each([
    ['line feeds', ['512\n', '490\n'], ['512', '490']],
    ['carriage return and line feed, split between sends', ['512\r', '\n490\r\n'], ['512', '490']],
    ['a lone carriage return', ['a\rb\n'], ['a', 'b']],
    ['an unfinished line waits', ['light:5', '12'], []],
    ['UTF-8 split between sends', ['温', '度\n'], ['温度']],
  ])('end at %s', (_, sends, lines) => {
    const splitter = new SerialLines();
    expect(sends.flatMap((text) => splitter.feed(bytes(text)))).toEqual(lines);
  });

  it('shows bytes that are not UTF-8 as U+FFFD', () => {
    expect(new SerialLines().feed([0x41, 0xff, 0x42, 0x0a])).toEqual(['A\uFFFDB']);
  });

  it('cuts a long line between characters and drops the rest of it', () => {
    const splitter = new SerialLines();
    const long = 'a'.repeat(MAX_LINE_BYTES - 1) + '温'.repeat(10);
    expect(splitter.feed(bytes(`${long}\nnext\n`))).toEqual([`${'a'.repeat(MAX_LINE_BYTES - 1)}…`, 'next']);
  });
});
