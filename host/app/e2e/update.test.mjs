// End-to-end test of the self-update: the test build installed as a per-user app folder finds
// the next version on a local update server, installs it when the child presses Update, and
// restarts into it. The release is made by tools/release.py and signed by Debian's minisign with
// keys made here; the app is told the server and the key through its test-build settings.
//
//   node update.test.mjs <case> --app <voltwise-test> ... with, from e2e.cmake,
//   VOLTWISE_E2E_NEXT_APP (voltwise-test-next), VOLTWISE_E2E_VERSION, VOLTWISE_E2E_NEXT_VERSION,
//   VOLTWISE_E2E_RELEASE_TOOL.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { copyFileSync, existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { basename, join } from 'node:path';
import { appProcesses, home, options, processEnded, runCase, Session, waitUntil } from './desktop-driver.mjs';

const env = process.env;
const version = env.VOLTWISE_E2E_VERSION;
const nextVersion = env.VOLTWISE_E2E_NEXT_VERSION;

function makeKey(name) {
  const publicKey = join(home, `${name}.pub`);
  const secretKey = join(home, `${name}.key`);
  execFileSync('minisign', ['-G', '-W', '-p', publicKey, '-s', secretKey], { stdio: 'ignore' });
  const file = readFileSync(publicKey, 'utf8');
  // minisign writes the key id without its leading zeros; the app writes all 16 digits.
  return { secretKey, setting: Buffer.from(file).toString('base64'), id: file.match(/public key (\w+)/)[1].padStart(16, '0') };
}

// Serves the release folder under /downloads/ and remembers who asked (the app's User-Agent
// names its version).
async function startUpdateServer(folder) {
  const userAgents = [];
  const server = createServer((request, response) => {
    userAgents.push(request.headers['user-agent']);
    const file = join(folder, basename(new URL(request.url, 'http://x').pathname));
    if (!request.url.startsWith('/downloads/') || !existsSync(file)) return response.writeHead(404).end();
    response.writeHead(200).end(readFileSync(file));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  server.unref(); // the case's end ends the process
  return { base: `http://127.0.0.1:${server.address().port}`, userAgents };
}

// The app at `version`, installed as a per-user folder; the next version released, signed with
// `signer`; the app started, trusting `trusted`.
async function installAndRelease(trusted, signer) {
  const folder = join(home, 'apps', 'voltwise');
  mkdirSync(folder, { recursive: true });
  const program = join(folder, 'voltwise');
  copyFileSync(options.app, program);
  // What the app's own per-user install leaves in the folder: the app updates only such a folder.
  writeFileSync(join(folder, '.voltwise-per-user-install'), '');
  const release = join(home, 'release');
  const server = await startUpdateServer(release);
  execFileSync(env.VOLTWISE_E2E_RELEASE_TOOL, [
    '--version', nextVersion, '--executable', env.VOLTWISE_E2E_NEXT_APP, '--secret-key', signer.secretKey,
    '--url-base', `${server.base}/downloads`, '--out', release, '--notes', 'Brighter LEDs',
  ]);
  const session = await Session.start({
    binary: program,
    env: { VOLTWISE_TEST_UPDATE_HOST: server.base, VOLTWISE_TEST_UPDATE_KEY: trusted.setting },
  });
  return { folder, program, server, session, workFolder: join(home, 'apps', '.voltwise.update') };
}

async function pressUpdateOnTheBanner(session) {
  // The silent check when the workspace first shows finds the next version.
  await session.waitForText('.update-bar .update-text', `🎉 A new version (v${nextVersion}) is ready!`);
  assert.equal(await session.text('.update-bar .update-btn'), 'Update');
  await session.click('.update-bar .update-btn');
}

await runCase({
  async update() {
    const key = makeKey('release');
    const { program, server, session, workFolder } = await installAndRelease(key, key);
    const [before] = appProcesses(program);
    assert.ok(before, 'the installed app runs');
    await pressUpdateOnTheBanner(session);

    // The app restarts from its install folder, now the next version: the copy that started
    // asks the update server as that version, and removes the old folder once it runs.
    const restarted = await waitUntil('the app to restart as the next version', () => {
      const running = appProcesses(program);
      const asked = server.userAgents.includes(`Voltwise/${nextVersion} (linux-x86_64)`);
      return processEnded(before.pid) && running.length === 1 && asked && !existsSync(workFolder) && running[0];
    });
    assert.deepEqual(readFileSync(program), readFileSync(env.VOLTWISE_E2E_NEXT_APP));
    assert.ok(server.userAgents.includes(`Voltwise/${version} (linux-x86_64)`));

    // Started again under the driver, the installed app's version facility names the new version.
    process.kill(restarted.pid, 'SIGTERM');
    await waitUntil('the restarted app to end', () => appProcesses(program).length === 0);
    const again = await Session.start({ binary: program });
    assert.deepEqual(await again.call('app_version'), { ok: true, value: nextVersion });
    await again.end();
  },

  async update_bad_signature() {
    const trusted = makeKey('trusted');
    const other = makeKey('other');
    const { program, session, workFolder } = await installAndRelease(trusted, other);
    await pressUpdateOnTheBanner(session);
    const failed =
      `Update failed (the package is signed with another key (${other.id}) than the one this app trusts ` +
      `(${trusted.id})). You can keep using this version.`;
    await waitUntil('the failure in the chat', async () =>
      (await session.script('return Array.from(document.querySelectorAll(".messages .msg.ai")).map((e) => e.innerText)')).includes(failed),
    );
    await waitUntil('the banner to go', async () =>
      (await session.script('return document.querySelectorAll(".update-bar").length')) === 0,
    );
    assert.deepEqual(readFileSync(program), readFileSync(options.app));
    assert.equal(existsSync(workFolder), false);
    assert.deepEqual(await session.call('app_version'), { ok: true, value: version });
    await session.end();
  },
});
