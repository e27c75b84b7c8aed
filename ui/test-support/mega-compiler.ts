// Sketches compiled for the Arduino Mega 2560 for real, by the real-compiler stand-in for
// arduino-cli (tools/avr-arduino-cli: Debian's gcc-avr), as the host's compile_sketch has it
// compile them: the Intel HEX image it writes into --output-dir. The stand-in keeps its compiled
// Arduino core in its cache folder, so only the first compile of a machine builds it.
import { execFile } from 'node:child_process';
import { mkdir, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';

const standIn = join(import.meta.dirname, '../../tools/avr-arduino-cli/arduino-cli');

/** The program of `code` as Intel HEX text; rejects with the compiler's messages. */
export async function compileForMega(code: string): Promise<string> {
  const folder = await mkdtemp(join(tmpdir(), 'voltwise-mega-'));
  try {
    const sketch = join(folder, 'voltwise_sketch');
    await mkdir(sketch);
    await writeFile(join(sketch, 'voltwise_sketch.ino'), code);
    const image = join(folder, 'image');
    await promisify(execFile)(standIn, ['compile', '--fqbn', 'arduino:avr:mega', '--output-dir', image, sketch]);
    return await readFile(join(image, 'voltwise_sketch.ino.hex'), 'utf8');
  } finally {
    await rm(folder, { recursive: true, force: true });
  }
}
