// Cuts what a simulated board sends over its serial line into lines of text, by the rules the
// host's reader keeps for a real board: a line ends at "\n", "\r\n" or a lone "\r"; bytes that
// are not UTF-8 read as U+FFFD; a line longer than MAX_LINE_BYTES keeps its first MAX_LINE_BYTES
// (never half a character) followed by "…", and the rest of it is dropped.

export const MAX_LINE_BYTES = 4096;

const LF = 0x0a;
const CR = 0x0d;

export class SerialLines {
  private readonly line = new Uint8Array(MAX_LINE_BYTES);
  private length = 0;
  private cut = false;
  private afterCarriageReturn = false;
  private readonly decoder = new TextDecoder('utf-8', { fatal: false });

  /** The lines that `bytes` completes, without their ends. */
  feed(bytes: Iterable<number>): string[] {
    const lines: string[] = [];
    for (const byte of bytes) {
      const newlineAfterCarriageReturn = byte === LF && this.afterCarriageReturn;
      this.afterCarriageReturn = byte === CR;
      if (newlineAfterCarriageReturn) continue;
      if (byte === LF || byte === CR) lines.push(this.endLine());
      else if (this.length < MAX_LINE_BYTES) this.line[this.length++] = byte;
      else this.cut = true;
    }
    return lines;
  }

  private endLine(): string {
    let kept = this.length;
    if (this.cut) kept = wholeCharacters(this.line, kept);
    const text = this.decoder.decode(this.line.subarray(0, kept)) + (this.cut ? '…' : '');
    this.length = 0;
    this.cut = false;
    return text;
  }
}

// Where the last whole character ends: a character the cut left unfinished is dropped.
function wholeCharacters(bytes: Uint8Array, length: number): number {
  let start = length;
  while (start > 0 && length - start < 3 && (bytes[start - 1] & 0xc0) === 0x80) start--;
  if (start === 0) return length;
  const lead = bytes[start - 1];
  const size = lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc0 ? 2 : 1;
  return size > length - (start - 1) ? start - 1 : length;
}
