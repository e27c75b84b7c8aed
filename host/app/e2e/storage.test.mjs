// End-to-end test of what the desktop app keeps between starts: the page's local storage lives in
// the user's data folder, so a saved course and an edit to it are there after a restart.
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { appProcesses, home, runCase, Session, waitUntil } from './desktop-driver.mjs';

const course = {
  id: '6f1c9a52-3b7e-4d21-9c8a-0e5f7d2b4a13',
  name: 'My night light',
  boardId: 'mega',
  circuit: {
    schemaVersion: 1,
    parts: [
      { id: 'r1', kind: 'resistor', value: '220Ω' },
      { id: 'led1', kind: 'led', color: 'red' },
    ],
    nets: [
      { id: 'n1', endpoints: [{ pin: 'DOUT' }, { part: 'r1', terminal: 'a' }] },
      { id: 'n2', endpoints: [{ part: 'r1', terminal: 'b' }, { part: 'led1', terminal: 'anode' }] },
      { id: 'n3', endpoints: [{ part: 'led1', terminal: 'cathode' }, { pin: 'GND' }] },
    ],
  },
  code: 'void setup() {\n  pinMode(7, OUTPUT);\n}\n\nvoid loop() {\n  digitalWrite(7, HIGH);\n}\n',
  createdAt: '2026-01-10T16:00:00.000Z',
};
const EDIT = '// glows all night ✓';
const LAST_EDIT = '// and a last touch';

const storedCode = (session) =>
  session.script(`return (JSON.parse(localStorage.getItem('courses') || '[]')[0] || {}).code`);

function editorLines(session) {
  return session.script(`return Array.from(document.querySelectorAll('.cm-content .cm-line')).map((l) => l.textContent)`);
}

// The panel's title, read in the page: WebDriver reads an ellipsis-clipped line as empty.
function waitForTitle(session, title) {
  return waitUntil(`the panel titled ${title}`, async () =>
    (await session.script(`return document.querySelector('.panel-sub')?.innerText`)) === title,
  );
}

await runCase({
  async restart_keeps_course() {
    const first = await Session.start();
    // The course as the tutor's save leaves it in storage, then the page starts again with it.
    await first.script(
      `localStorage.setItem('courses', JSON.stringify([arguments[0]]));
       localStorage.setItem('course.open', arguments[0].id);`,
      course,
    );
    await first.command('POST', '/refresh', {});
    await waitForTitle(first, course.name);
    await first.click('.tab-btn:nth-child(2)');
    await first.find('.cm-content');
    // Keys and text go in separate commands: WebKit drops text sent after a modifier in one command.
    await first.type('.cm-content', '\uE009\uE010\uE000');
    await first.type('.cm-content', EDIT);
    // Written into the course 700 ms after the last key.
    await waitUntil('the edit saved into the course', async () => (await storedCode(first))?.endsWith(EDIT));

    // A last edit, and the window closed in the same moment, long before the pause after typing
    // has passed: the edit is still written when the window closes.
    await first.type('.cm-content', '\uE007');
    await first.script(
      `document.execCommand('insertText', false, arguments[0]);
       window.close();`,
      LAST_EDIT,
    );
    await waitUntil('the app to end', () => appProcesses().length === 0);
    assert.ok(existsSync(join(home, 'data', 'com.halden.voltwise-ide', 'localstorage')));

    const second = await Session.start();
    await waitForTitle(second, course.name);
    await second.click('.tab-btn:nth-child(2)');
    await second.find('.cm-content');
    assert.equal((await editorLines(second)).join('\n'), `${course.code}${EDIT}\n${LAST_EDIT}`);
    await second.end();
  },
});
