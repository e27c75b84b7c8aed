// The tutor's replies as Markdown: raw HTML stays text, and only relative links or links with a
// few harmless schemes survive, so a reply can never run script or open local files.
import MarkdownIt from 'markdown-it';
import footnote from 'markdown-it-footnote';
import taskLists from 'markdown-it-task-lists';

const ALLOWED_SCHEMES = new Set(['http', 'https', 'irc', 'ircs', 'mailto', 'xmpp']);

export const markdown = new MarkdownIt({ html: false, breaks: true, linkify: true });
markdown.use(footnote).use(taskLists);

markdown.validateLink = (url: string): boolean => {
  const scheme = /^\s*([a-z][a-z0-9+.-]*):/i.exec(url);
  return !scheme || ALLOWED_SCHEMES.has(scheme[1].toLowerCase());
};

// A link must not navigate the app's own window away from the workspace.
const defaultLinkOpen =
  markdown.renderer.rules.link_open ??
  ((tokens, idx, options, _env, self) => self.renderToken(tokens, idx, options));
markdown.renderer.rules.link_open = (tokens, idx, options, env, self) => {
  const token = tokens[idx];
  if (!token.attrGet('href')?.startsWith('#')) {
    token.attrSet('target', '_blank');
    token.attrSet('rel', 'noopener noreferrer');
  }
  return defaultLinkOpen(tokens, idx, options, env, self);
};

/** HTML of a reply; safe to insert as markup. */
export function renderMarkdown(text: string): string {
  return markdown.render(text);
}
