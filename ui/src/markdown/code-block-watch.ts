// Kept apart from the Markdown renderer, which loads only once the tutor has replied.

/**
 * Finds the reply's code block for "Use this code" without scanning the whole reply on every
 * update: the longest block can only change when a new run of three backticks arrives.
 */
export class CodeBlockWatch {
  private text = '';
  private block: string | null = null;

  constructor(private readonly extract: (text: string) => string | null) {}

  update(text: string): string | null {
    const grown = text.startsWith(this.text);
    const from = grown ? Math.max(0, this.text.length - 2) : 0;
    if (!grown || text.indexOf('```', from) >= 0) this.block = this.extract(text);
    this.text = text;
    return this.block;
  }
}
