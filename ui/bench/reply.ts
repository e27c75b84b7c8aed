// The benchmark's reply: about 48 KB of the kind of Markdown the tutor sends (paragraphs in English
// and Chinese, lists, code blocks, a table), cut into as many stream records as asked.

const sketch = (pin: number) =>
  [
    '```cpp',
    `const int LED_PIN = ${pin};`,
    'void setup() {',
    '  pinMode(LED_PIN, OUTPUT);',
    '  Serial.begin(9600);',
    '}',
    '',
    'void loop() {',
    '  digitalWrite(LED_PIN, HIGH);',
    '  delay(500);',
    '  digitalWrite(LED_PIN, LOW);',
    '  delay(500);',
    '}',
    '```',
  ].join('\n');

function section(n: number): string {
  return [
    `## Step ${n}: make it blink faster`,
    '',
    `Great job so far! In step ${n} we change **how long** the light waits. The \`delay\` number is in milliseconds, so 1000 means one whole second. Try a smaller number and watch what happens.`,
    '',
    `第 ${n} 步:我们把灯闪得更快一点。\`delay\` 里的数字是毫秒,1000 就是一秒钟。把它改小一点,看看小灯会怎么样?记得先检查电阻有没有接好哦。`,
    '',
    '- Plug the long leg of the LED into the resistor',
    '- Connect the short leg to **GND**',
    '- Press ▶ Run and watch the light',
    '',
    sketch(n % 14),
    '',
    '1. Change `500` to `200`',
    '2. Run it again',
    '3. Count the blinks for ten seconds',
    '',
    '| delay | blinks per second |',
    '|---|---|',
    '| 1000 | 0.5 |',
    `| ${100 + n} | ${(500 / (100 + n)).toFixed(1)} |`,
    '',
  ].join('\n');
}

export function benchReply(bytes: number): string {
  const encoder = new TextEncoder();
  let text = '';
  for (let n = 1; encoder.encode(text).length < bytes; n++) text += section(n);
  return text;
}

/** The reply cut into `count` pieces of about the same number of characters (never inside one). */
export function records(text: string, count: number): string[] {
  const characters = Array.from(text);
  const pieces: string[] = [];
  for (let i = 0; i < count; i++) {
    const from = Math.floor((i * characters.length) / count);
    const to = Math.floor(((i + 1) * characters.length) / count);
    pieces.push(characters.slice(from, to).join(''));
  }
  return pieces;
}
