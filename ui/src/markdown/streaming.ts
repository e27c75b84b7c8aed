// A tutor reply that grows while it streams, drawn at a cost per update that does not grow with
// what is already on screen. Top-level Markdown blocks that a later line has closed can no longer
// change, so their HTML is made once and kept; only the open last block is parsed and drawn again.
// The HTML is exactly what rendering the whole text at once gives.
import type { Token } from 'markdown-it';
import { markdown } from './render';

/** What changed since the last update: HTML that is now final, and the HTML of the open part. */
export interface MarkdownPatch {
  /** Everything shown before is void (the text was not a continuation of the last one). */
  reset: boolean;
  /** Appended after the final HTML already shown; never changes again. */
  final: string;
  /** Replaces the previous open part. */
  open: string;
}

export class StreamingMarkdown {
  private text = '';
  /** Characters at the start of `text` whose HTML is final. */
  private finalLength = 0;
  /**
   * Reference or footnote definitions change how earlier text renders (and footnotes are numbered
   * over the whole reply), so a reply that has them is rendered whole on every update.
   */
  private whole = false;

  update(text: string): MarkdownPatch {
    const reset = !text.startsWith(this.text);
    if (reset) {
      this.finalLength = 0;
      this.whole = false;
    }
    this.text = text;
    if (this.whole) return { reset: true, final: '', open: markdown.render(text) };

    const tail = text.slice(this.finalLength);
    const env: { references?: unknown; footnotes?: unknown } = {};
    const tokens = markdown.parse(tail, env);
    if (env.references || env.footnotes) {
      this.whole = true;
      this.finalLength = 0;
      return { reset: true, final: '', open: markdown.render(text, {}) };
    }

    const cut = lastClosedBoundary(tokens, tail);
    const render = (part: Token[]) => markdown.renderer.render(part, markdown.options, env);
    if (!cut) return { reset, final: '', open: render(tokens) };
    this.finalLength += cut.offset;
    return {
      reset,
      final: render(tokens.slice(0, cut.tokenIndex)),
      open: render(tokens.slice(cut.tokenIndex)),
    };
  }
}

/**
 * Where the last top-level block starts, when every block before it is closed for good: that block
 * is not the first one and its first line is complete, so no later text can join it to the block
 * before (a setext underline or a lazy continuation line would have to be that very line).
 */
function lastClosedBoundary(
  tokens: Token[],
  tail: string,
): { tokenIndex: number; offset: number } | null {
  const completeLines = countLines(tail);
  let seenBlocks = 0;
  let best: { tokenIndex: number; line: number } | null = null;
  tokens.forEach((token, index) => {
    if (token.level !== 0 || token.nesting === -1 || !token.map) return;
    seenBlocks += 1;
    const line = token.map[0];
    if (seenBlocks > 1 && line > 0 && line < completeLines) best = { tokenIndex: index, line };
  });
  if (!best) return null;
  const { tokenIndex, line } = best;
  return { tokenIndex, offset: lineOffset(tail, line) };
}

function countLines(text: string): number {
  let count = 0;
  for (let i = text.indexOf('\n'); i >= 0; i = text.indexOf('\n', i + 1)) count += 1;
  return count;
}

function lineOffset(text: string, line: number): number {
  let offset = 0;
  for (let i = 0; i < line; i++) offset = text.indexOf('\n', offset) + 1;
  return offset;
}

/**
 * Finished blocks are kept in parts of at most this many blocks, so the browser lays out a few
 * unchanged parts on each update instead of every finished block of a long reply. A part is a
 * plain block box: the blocks' margins collapse through it, so the reply looks as if drawn whole.
 */
const PART_BLOCKS = 32;

/**
 * Draws a streaming reply into an element. Finished HTML is added once; the open part's nodes are
 * patched to its new HTML, so text that only grew keeps its nodes and the browser redoes little.
 */
export class MarkdownView {
  private readonly renderer = new StreamingMarkdown();
  /** The part that receives finished HTML; the open part's nodes follow it. */
  private part: HTMLElement | null = null;
  private readonly template = document.createElement('template');

  constructor(readonly element: HTMLElement) {}

  show(text: string): void {
    const { reset, final, open } = this.renderer.update(text);
    const element = this.element;
    if (reset) {
      element.textContent = '';
      this.part = null;
    }
    if (final) {
      if (!this.part || this.part.childElementCount >= PART_BLOCKS) {
        const part = document.createElement('div');
        part.className = 'md-part';
        element.insertBefore(part, this.part ? this.part.nextSibling : element.firstChild);
        this.part = part;
      }
      this.part.insertAdjacentHTML('beforeend', final);
    }
    this.template.innerHTML = open;
    patchChildren(element, this.part ? this.part.nextSibling : element.firstChild, this.template.content);
  }
}

/**
 * Makes the nodes of `parent` from `first` on equal to the children of `source`, keeping those
 * that already match (their text is updated in place) and moving in the others from `source`.
 */
function patchChildren(parent: Node, first: ChildNode | null, source: Node): void {
  let current = first;
  for (const wanted of Array.from(source.childNodes)) {
    if (current && sameKind(current, wanted)) {
      if (current instanceof CharacterData) {
        const { data } = wanted as CharacterData;
        if (current.data !== data) current.data = data;
      } else {
        patchChildren(current, current.firstChild, wanted);
      }
      current = current.nextSibling;
    } else {
      parent.insertBefore(wanted, current);
    }
  }
  while (current) {
    const next = current.nextSibling;
    current.remove();
    current = next;
  }
}

/** Same node type, and for elements the same tag and attributes. */
function sameKind(node: Node, other: Node): boolean {
  if (node.nodeType !== other.nodeType || node.nodeName !== other.nodeName) return false;
  if (!(node instanceof Element) || !(other instanceof Element)) return true;
  const attributes = node.attributes;
  if (attributes.length !== other.attributes.length) return false;
  for (const { name, value } of Array.from(attributes)) {
    if (other.getAttribute(name) !== value) return false;
  }
  return true;
}
