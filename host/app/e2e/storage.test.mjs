// End-to-end test of what the desktop app keeps between starts: the page's local storage lives in
// the user's data folder, so a course the tutor saved and an edit to it are there after a restart,
// on disk by the time the app has ended; and a crash of the page's own process brings the page back.
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import {
  appProcesses,
  fakeToolLog,
  filesHolding,
  home,
  processEnded,
  runCase,
  Session,
  startStandInRelay,
  waitUntil,
  webProcesses,
} from './desktop-driver.mjs';
import { editorText, say, waitForBubble } from './workspace.mjs';

const COURSE = 'My night light';
const EDIT = '// glows all night ✓';
const LAST_EDIT = '// and a last touch';

const storedCourses = (session) => session.script(`return JSON.parse(localStorage.getItem('courses') || '[]')`);
const storedCode = async (session) => (await storedCourses(session))[0]?.code;

// How often the fake arduino-cli was asked to list the ports.
function portListings() {
  if (!existsSync(fakeToolLog())) return 0;
  return readFileSync(fakeToolLog(), 'utf8').split('\n').filter((line) => /"board",\s*"list"/.test(line)).length;
}

// The panel's title, read in the page: WebDriver reads an ellipsis-clipped line as empty.
function waitForTitle(session, title) {
  return waitUntil(`the panel titled ${title}`, async () =>
    (await session.script(`return document.querySelector('.panel-sub')?.innerText`)) === title,
  );
}

await runCase({
  async restart_keeps_course() {
    const first = await Session.start({ relayUrl: await startStandInRelay() });
    // The stand-in model calls the tool the child names.
    await say(first, `/tool saveCourse {"name": "${COURSE}"}`);
    await waitForBubble(first, 'system', `💾 Saved as “${COURSE}” — find it under 📂 Load.`);
    await waitForTitle(first, COURSE);
    const [saved] = await storedCourses(first);
    assert.equal(saved.name, COURSE);
    assert.equal(await first.script(`return localStorage.getItem('course.open')`), saved.id);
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
    // WebKit writes local storage to disk on a timer, from a process of its own that can outlive
    // the app; the app ends only once the last edit is written, so a logout or a quick restart
    // right after closing finds it.
    const storage = join(home, 'data', 'com.halden.voltwise-ide', 'localstorage');
    assert.notDeepEqual(filesHolding([storage], LAST_EDIT), [], 'the last edit on disk when the app has ended');

    const second = await Session.start();
    await waitForTitle(second, COURSE);
    await second.click('.tab-btn:nth-child(2)');
    await second.find('.cm-content');
    const kept = `${saved.code}${EDIT}\n${LAST_EDIT}`;
    await waitUntil('the kept code in the editor', async () => (await editorText(second)) === kept);
    await second.end();
  },

  // The page's process dies (as a crash would end it): the window loads the page again, which
  // starts the workspace again (it lists the ports once more). WebDriver's session ends with the
  // page's process, so the fake tool's log tells that the page came back.
  async crash_reloads_course() {
    const session = await Session.start();
    await waitUntil('the first port listing', () => portListings() === 1);
    const [crashed] = await waitUntil('the page process', () => webProcesses().length === 1 && webProcesses());
    process.kill(crashed.pid, 'SIGKILL');
    await waitUntil('a new page process', () => webProcesses().some((p) => p.pid !== crashed.pid));
    await waitUntil('the page started again', () => portListings() === 2);
    assert.equal(appProcesses().length, 1);
  },

  // A page whose process dies on every load is loaded again three times within the minute, then
  // the window shows a page that says what happened, in the language the child chose (Chinese,
  // stored by the page; the system's language here is another).
  async crash_loop_shows_help() {
    const env = { LANGUAGE: 'en', LC_ALL: 'C.UTF-8' };
    // Chosen in an earlier run: on disk once that app has ended.
    const earlier = await Session.start({ env });
    await waitUntil('the earlier port listing', () => portListings() === 1);
    await earlier.click('.lang-switch button:nth-child(2)');
    // Once the page, loaded anew, has listed the ports (a listing still under way would count
    // as a later one's), it shows the language it read back from storage.
    await earlier.script('location.reload()');
    await waitUntil('the earlier page loaded again', () => portListings() === 2);
    await waitUntil('Chinese read back', async () =>
      (await earlier.script(`return document.querySelector('.lang-switch .active')?.textContent`)) === '中',
    );
    await earlier.script('window.close()');
    await waitUntil('the earlier app and its page to end', () => appProcesses().length + webProcesses().length === 0);
    const listedBefore = portListings();

    const session = await Session.start({ env });
    for (let load = 1; load <= 4; load++) {
      // Each load has started the workspace (it lists the ports) before its process dies.
      await waitUntil(`page load ${load}`, () => portListings() === listedBefore + load);
      const [page] = await waitUntil('its page process', () => webProcesses().length === 1 && webProcesses());
      process.kill(page.pid, 'SIGKILL');
      await waitUntil('the page process to end', () => processEnded(page.pid));
    }
    await waitUntil('the page that says what happened', () =>
      session.output.includes('reloads within a minute; showing what happened instead (zh)'),
    );
    assert.equal(session.output.match(/loading the page again/g).length, 3);
    assert.equal(portListings(), listedBefore + 4, 'the page was loaded once more');
    assert.equal(appProcesses().length, 1);
  },
});
