// What the desktop tests read and do in the workspace page: the chat's bubbles, the code panel and
// its editor, the run bar. Built on the driver's deadline-based waits.
import { waitUntil } from './desktop-driver.mjs';

// The chat's bubbles as [role, text] pairs.
export function bubbles(session) {
  return session.script(
    `return Array.from(document.querySelectorAll('.messages .msg')).map((b) => [b.classList[1], b.innerText.trim()]);`,
  );
}

// Waits for a bubble of the role whose text equals `text` (a string) or matches it (a RegExp),
// and gives that text.
export async function waitForBubble(session, role, text) {
  const matches = (shown) => (text instanceof RegExp ? text.test(shown) : shown === text);
  const found = await waitUntil(`an "${role}" bubble ${text}`, async () =>
    (await bubbles(session)).find(([r, shown]) => r === role && matches(shown)),
  );
  return found[1];
}

// Types a message into the chat box and sends it with Enter.
export function say(session, text) {
  return session.type('.chat-input input', `${text}\uE007`);
}

// The editor's text, line by line as CodeMirror draws it (lesson sketches fit on the screen).
export function editorText(session) {
  return session.script(
    `return Array.from(document.querySelectorAll('.cm-content .cm-line')).map((l) => l.textContent).join('\\n');`,
  );
}

export async function openCodePanel(session) {
  await session.click('.tab-btn:nth-child(2)');
  await session.find('.cm-content');
}

// Appends a line at the end of the sketch, typed as the child would.
export async function typeAtEnd(session, line) {
  // Keys and text go in separate commands: WebKit drops text sent after a modifier in one command.
  await session.type('.cm-content', '\uE009\uE010\uE000\uE007');
  await session.type('.cm-content', line);
}

// The run bar's hint and elapsed time, or null while there is none.
export function runBar(session) {
  return session.script(`const bar = document.querySelector('.run-bar');
    return bar && [bar.querySelector('.run-hint').innerText, bar.querySelector('.run-elapsed').innerText];`);
}
