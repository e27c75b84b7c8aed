// Reads the program a compiler wrote as Intel HEX text (what `arduino-cli compile --output-dir`
// leaves beside the sketch) into the bytes of a board's flash.

/** A record the text cannot hold: the program cannot be run. */
export class BadImageError extends Error {}

/**
 * The flash, `flashBytes` long and erased (0xff) where the text puts nothing. Data records,
 * extended segment and linear addresses are read; start addresses are not needed by a board that
 * starts at 0. Throws BadImageError for a malformed record, a wrong checksum or data outside the
 * flash.
 */
export function parseIntelHex(text: string, flashBytes: number): Uint8Array {
  const flash = new Uint8Array(flashBytes).fill(0xff);
  let base = 0;
  const lines = text.split(/\r?\n/);
  for (const [index, line] of lines.entries()) {
    if (line === '') continue;
    const where = `line ${index + 1}`;
    if (!/^:([0-9A-Fa-f]{2}){5,}$/.test(line)) throw new BadImageError(`${where} is not an Intel HEX record`);
    const bytes = Uint8Array.from(line.slice(1).match(/../g)!, (pair) => parseInt(pair, 16));
    const count = bytes[0];
    if (bytes.length !== count + 5) throw new BadImageError(`${where} has the wrong length`);
    if (bytes.reduce((sum, byte) => sum + byte, 0) % 256 !== 0) throw new BadImageError(`${where} has a wrong checksum`);
    const address = (bytes[1] << 8) | bytes[2];
    const data = bytes.subarray(4, 4 + count);
    switch (bytes[3]) {
      case 0x00:
        if (base + address + count > flashBytes) throw new BadImageError(`${where} lies outside the flash`);
        flash.set(data, base + address);
        break;
      case 0x01:
        return flash;
      case 0x02:
        base = ((data[0] << 8) | data[1]) * 16;
        break;
      case 0x04:
        base = ((data[0] << 8) | data[1]) * 0x10000;
        break;
    }
  }
  return flash;
}
