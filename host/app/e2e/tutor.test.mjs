// End-to-end tests of the tutor in the desktop window: the page's fetch goes from the app's own
// origin to a real chat relay on this machine, whose built-in AI is its stand-in model server. That
// server repeats the child's message ("You said: …") in pieces, and for short messages about the
// code, the circuit or running it answers with setCode, updateCircuit or run.
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { freePort, home, releaseHeldReplies, runCase, Session, startStandInRelay, waitUntil } from './desktop-driver.mjs';
import { editorText, say, typeAtEnd, waitForBubble } from './workspace.mjs';

const sketchLog = join(home, 'sketches.jsonl');

async function start() {
  return Session.start({ relayUrl: await startStandInRelay(), env: { FAKE_ARDUINO_CLI_SKETCHES: sketchLog } });
}

// Keeps every text the newest reply bubble shows, in order, as window.seenReplies.
async function watchReplies(session) {
  await session.find('.messages');
  await session.script(`
    const seen = [];
    new MutationObserver(() => {
      const last = Array.from(document.querySelectorAll('.messages .msg.ai')).at(-1);
      const text = (last?.textContent ?? '').trim();
      if (text.startsWith('You said') && seen.at(-1) !== text) seen.push(text);
    }).observe(document.querySelector('.messages'), { subtree: true, childList: true, characterData: true });
    window.seenReplies = seen;`);
}

await runCase({
  // A reply streams into the chat piece by piece; a reply with setCode fills the editor and offers
  // its block under the reply, and that button puts the block back after the child's edit.
  async tutor_reply_and_code() {
    const relayUrl = await startStandInRelay();
    const session = await Session.start({ relayUrl, env: { FAKE_ARDUINO_CLI_SKETCHES: sketchLog } });
    await watchReplies(session);
    // The stand-in model holds the reply half-way until released.
    const message = '/hold hello there my friend how are you today';
    await say(session, message);
    await waitForBubble(session, 'user', message);
    const partial = await waitUntil('a part of the reply', async () => (await session.script('return window.seenReplies'))[0]);
    assert.notEqual(partial, `You said: ${message}`, 'the whole reply came while held');
    await releaseHeldReplies(relayUrl);
    await waitForBubble(session, 'ai', `You said: ${message}`);
    const seen = await session.script('return window.seenReplies');
    assert.ok(seen.length > 1, `the reply came in ${seen.length} pieces: ${JSON.stringify(seen)}`);
    assert.ok(
      seen.every((text, i) => i === 0 || text.startsWith(seen[i - 1])),
      `each piece grows the last: ${JSON.stringify(seen)}`,
    );

    await say(session, 'make the code faster');
    await waitForBubble(session, 'system', '✏️ Put it in the code panel — press ▶ Run to try it.');
    await session.waitForText('.apply-code', '↘ Use this code');
    const block = (await session.text('.msg.ai.md pre code')).trimEnd();
    assert.match(block, /digitalWrite\(13, HIGH\);/);
    await session.find('.cm-content');
    await waitUntil('the sketch in the editor', async () => (await editorText(session)).trimEnd() === block);

    await typeAtEnd(session, '// my change');
    await waitUntil('the edit in the editor', async () => (await editorText(session)).endsWith('// my change'));
    await session.click('.apply-code');
    await waitUntil('the block back in the editor', async () => (await editorText(session)) === block);
    await session.end();
  },

  // A new circuit from the tutor changes the picture; a run it asks for waits for the child's yes,
  // then compiles the editor's code through the host and the fake arduino-cli.
  async tutor_circuit_and_run() {
    const session = await start();
    await session.find('.circuit-svg svg');
    const before = await session.script(`return document.querySelector('.circuit-svg').innerHTML`);
    await say(session, 'add a green light to my circuit');
    await waitForBubble(session, 'system', '🔌 Updated the circuit!');
    await waitUntil('a new circuit picture', async () =>
      (await session.script(`return document.querySelector('.circuit-svg').innerHTML`)) !== before,
    );

    await say(session, 'flash it');
    await session.waitForText('.confirm-bar', /Your teacher wants to flash this to the board — try it\?/);
    assert.equal(existsSync(sketchLog), false, 'nothing runs before the yes');
    await session.click('.confirm-yes');
    await waitUntil('the confirmation bar to go', async () =>
      (await session.script(`return document.querySelector('.confirm-bar') === null`)),
    );
    await waitForBubble(session, 'ai', '✅ Done — go look at your board! 🎉');
    const compiled = JSON.parse(readFileSync(sketchLog, 'utf8').split('\n')[0]);
    assert.equal(compiled.command, 'compile');
    assert.match(compiled.sketch, /void loop\(\)/);
    await session.end();
  },

  // No relay at the address: WebKit's own failure text in the error bubble, and the chat is free
  // for the next message (the box took text before the first one too: only the next message sent
  // shows it is free again).
  async tutor_no_relay() {
    const session = await Session.start({ relayUrl: `http://127.0.0.1:${await freePort()}` });
    await say(session, 'hi');
    await waitForBubble(session, 'user', 'hi');
    await waitForBubble(session, 'ai', /^I couldn't reach my brain just now \(.+\)\. Check the API key in ⚙\.$/);
    await say(session, 'hello again');
    await waitForBubble(session, 'user', 'hello again');
    await session.end();
  },
});
