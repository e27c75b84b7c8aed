import { describe, expect, it } from 'vitest';
import { BadImageError, parseIntelHex } from './intel-hex';

// Records written with their checksums; the data bytes are what lands in the flash.
const record = (type: number, address: number, data: number[]) => {
  const bytes = [data.length, address >> 8, address & 0xff, type, ...data];
  const checksum = (256 - (bytes.reduce((a, b) => a + b, 0) % 256)) % 256;
  return `:${[...bytes, checksum].map((b) => b.toString(16).padStart(2, '0').toUpperCase()).join('')}`;
};

describe('Intel HEX images', () => {
  it('places data at its address, above 64 KiB by segment or linear base, and stops at the end record', () => {
    const text = [
      record(0, 0x0000, [0x0c, 0x94]),
      record(2, 0, [0x10, 0x00]), // segment 0x1000: base 0x10000
      record(0, 0x0010, [0xaa]),
      record(4, 0, [0x00, 0x02]), // linear: base 0x20000
      record(0, 0x0001, [0xbb, 0xcc]),
      record(1, 0, []),
      record(0, 0x0004, [0x11]), // after the end: not read
    ].join('\r\n');
    const flash = parseIntelHex(text, 0x30000);
    expect([flash[0], flash[1], flash[2]]).toEqual([0x0c, 0x94, 0xff]);
    expect(flash[0x10010]).toBe(0xaa);
    expect([flash[0x20001], flash[0x20002]]).toEqual([0xbb, 0xcc]);
    expect(flash[4]).toBe(0xff);
  });

  it.each([
    ['not a record', 'hello', 'line 1 is not an Intel HEX record'],
    ['a wrong checksum', ':0100000000FE', 'line 1 has a wrong checksum'],
    ['a short record', ':02000000AA54', 'line 1 has the wrong length'],
    ['data past the flash', `${record(0, 0, [1])}\n${record(0, 0xffff, [1, 2])}`, 'line 2 lies outside the flash'],
  ])('refuses %s', (_, text, message) => {
    expect(() => parseIntelHex(text, 0x10000)).toThrow(new BadImageError(message));
  });
});
