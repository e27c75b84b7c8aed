// End-to-end test of the API key at rest in the desktop app: a key saved in Settings is kept by
// the desktop's Secret Service (a real gnome-keyring-daemon on a private session bus started
// here) or, with no Secret Service, sealed with a key file of the user's own; either way no file
// under the app's data, cache or config folders holds the key's bytes after the app has quit, the
// next start still has the key, and removing it in Settings removes it from its store.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { existsSync, statSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { appProcesses, filesHolding, home, runCase, Session, testEnvironment, waitUntil } from './desktop-driver.mjs';

const APP_ID = 'com.halden.voltwise-ide';
const WITH_KEYRING = join(dirname(fileURLToPath(import.meta.url)), '../../secrets/testing/with-keyring.sh');

// A session bus with gnome-keyring-daemon on it (login keyring unlocked); gives its address.
// Its files live under the test's own folder and go with it.
async function startSecretService() {
  const bus = spawn('dbus-run-session', ['--', WITH_KEYRING, 'sh', '-c', 'echo "$DBUS_SESSION_BUS_ADDRESS"; exec cat'], {
    env: testEnvironment(),
    stdio: ['pipe', 'pipe', 'inherit'],
  });
  let output = '';
  bus.stdout.on('data', (chunk) => (output += chunk));
  return waitUntil('the Secret Service to start', () => output.includes('\n') && output.trim());
}

const storedSettings = (session) => session.script(`return localStorage.getItem('ai.settings')`);

// Types the key into Settings and presses Save.
async function enterKeyInSettings(session, key) {
  await session.click('.icon-btn');
  // The dialog reads the stored settings first; Save is enabled once they are shown.
  await waitUntil('Settings to be ready', () =>
    session.script(`return document.querySelector('.modal .btn-run')?.disabled === false`),
  );
  await session.type('.modal input[type=password]', key);
  await session.click('.modal .btn-run');
}

async function saveKeyInSettings(session, key) {
  const before = await storedSettings(session);
  await enterKeyInSettings(session, key);
  await waitUntil('the new settings to be stored', async () => (await storedSettings(session)) !== before);
}

async function keyIsNeverOnDisk({ secretService }) {
  const env = {
    // Without a Secret Service there is no session bus at all: nothing can be started on one.
    DBUS_SESSION_BUS_ADDRESS: secretService ? await startSecretService() : `unix:path=${join(home, 'no-bus')}`,
  };
  const kind = secretService ? 'service' : 'sealed';
  const key = `sk-ant-e2e-${randomBytes(12).toString('hex')}`;

  const first = await Session.start({ env });
  await saveKeyInSettings(first, key);
  const stored = JSON.parse(await storedSettings(first));
  assert.equal(stored.provider, 'anthropic');
  assert.ok(stored.key.startsWith(`vw-secret:1:${kind}:`), `stored: ${stored.key}`);
  assert.ok(!stored.key.includes(key));
  // Once the settings record is on disk (so a key in it would be too), the app quits.
  const folders = ['data', 'cache', 'config'].map((folder) => join(home, folder, APP_ID));
  await waitUntil('the stored reference on disk', () => filesHolding(folders, stored.key).length > 0);
  await first.script('window.close()');
  await waitUntil('the app to end', () => appProcesses().length === 0);

  const found = filesHolding(folders, key);
  console.log(`files holding the key under the app's data, cache and config folders: ${found.length}`);
  assert.deepEqual(found, []);
  const sealingKey = join(home, 'config', APP_ID, 'sealing.key');
  assert.equal(existsSync(sealingKey), !secretService);
  if (!secretService) assert.equal(statSync(sealingKey).mode & 0o777, 0o600);

  const second = await Session.start({ env });
  assert.deepEqual(await second.call('reveal_secret', { stored: stored.key }), { ok: true, value: { secret: key } });
  await second.click('.icon-btn');
  // Settings shows the key only as saved: never in the key box, nowhere in the page.
  await waitUntil('Settings to show that a key is saved', () =>
    second.script(`return document.querySelector('.modal [role=status][aria-label="Your key is saved"]') !== null`),
  );
  assert.equal(await second.script(`return document.querySelector('.modal input[type=password]').value`), '');
  assert.equal(await second.script('return document.documentElement.outerHTML.includes(arguments[0])', key), false);

  // Removed in Settings, the key is gone from its store too: the old reference reveals nothing.
  await second.click('.modal .key-saved button');
  await second.click('.modal .btn-run');
  await waitUntil('the settings to be removed', async () => (await storedSettings(second)) === null);
  assert.deepEqual(await second.call('reveal_secret', { stored: stored.key }), { ok: true, value: { secret: null } });
  assert.equal(existsSync(sealingKey), false);
  await second.end();
}

// A new key whose save the page's storage refuses: the key saved before still opens with the
// reference the page holds, and goes only once a new key is stored.
async function refusedSaveKeepsTheKey() {
  const session = await Session.start({ env: { DBUS_SESSION_BUS_ADDRESS: await startSecretService() } });
  await saveKeyInSettings(session, 'sk-ant-first-key');
  const first = JSON.parse(await storedSettings(session)).key;
  await session.script(`const setItem = Storage.prototype.setItem;
    Storage.prototype.setItem = function (key, value) {
      if (key === 'ai.settings') throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
      return setItem.call(this, key, value);
    };
    window.__restoreSetItem = () => { Storage.prototype.setItem = setItem; };`);
  await enterKeyInSettings(session, 'sk-ant-second-key');
  await waitUntil('Settings to say the key was not saved', () =>
    session.script(`return document.querySelector('.modal .modal-error') !== null`),
  );
  assert.equal(JSON.parse(await storedSettings(session)).key, first);
  assert.deepEqual(await session.call('reveal_secret', { stored: first }), { ok: true, value: { secret: 'sk-ant-first-key' } });

  await session.script('window.__restoreSetItem()');
  await session.click('.modal .btn-run');
  await waitUntil('the new settings to be stored', async () => JSON.parse(await storedSettings(session)).key !== first);
  const second = JSON.parse(await storedSettings(session)).key;
  assert.deepEqual(await session.call('reveal_secret', { stored: second }), { ok: true, value: { secret: 'sk-ant-second-key' } });
  await waitUntil('the earlier key to be gone', async () =>
    (await session.call('reveal_secret', { stored: first })).value.secret === null,
  );
  await session.end();
}

await runCase({
  async refused_save_keeps_key() {
    await refusedSaveKeepsTheKey();
  },
  async key_in_secret_service() {
    await keyIsNeverOnDisk({ secretService: true });
  },
  async key_sealed_without_secret_service() {
    await keyIsNeverOnDisk({ secretService: false });
  },
});
