import { beforeAll, describe, expect, it } from 'vitest';
import { type Core, loadCore, noHelp } from '../core';
import { setUpdaterAdapter, type UpdateOffer, type UpdaterPort } from '../ports/updater';
import { setStorageAdapter } from '../store';
import { MemoryStorage } from '../../test-support/memory-storage';
import { WorkspaceModel } from '../workspace/model';
import { UpdateFlow } from './update-flow';

let core: Core;

beforeAll(async () => {
  core = await loadCore();
});

/** Installs an updater whose check and version answer as told. */
function scriptedUpdater(
  check: UpdaterPort['check'],
  currentVersion: UpdaterPort['currentVersion'] = () => Promise.resolve('0.3.2'),
) {
  setUpdaterAdapter({ available: true, check, currentVersion });
}

/** An offer that counts its applies; by default applying never finishes (the app restarts). */
function offer(apply: () => Promise<void> = () => new Promise(() => {})) {
  const made = { version: '0.3.3', applies: 0, apply: () => (made.applies++, apply()) };
  return made;
}

function start(lang: 'en' | 'zh' = 'en') {
  const storage = new MemoryStorage();
  storage.setItem('lang', lang);
  setStorageAdapter(storage);
  const model = new WorkspaceModel(core, noHelp);
  const opening = model.state.chatBubbles.length;
  return { model, flow: new UpdateFlow(model), added: () => model.state.chatBubbles.slice(opening) };
}

describe('checkForUpdates', () => {
  it('shows a found update in the banner only, silent or manual', async () => {
    for (const manual of [false, true]) {
      const found = offer();
      scriptedUpdater(() => Promise.resolve(found));
      const { model, flow, added } = start();
      await flow.checkForUpdates(manual);
      expect(model.state.updateOffer).toBe(found);
      expect(added()).toEqual(manual ? [{ role: 'system', text: '🔄 Checking for updates…' }] : []);
    }
  });

  it('says nothing on a silent check that finds nothing or fails', async () => {
    for (const answer of [() => Promise.resolve(null), () => Promise.reject(new Error('offline'))]) {
      scriptedUpdater(answer);
      const { model, flow, added } = start();
      await flow.checkForUpdates(false);
      expect(model.state.updateOffer).toBeNull();
      expect(added()).toEqual([]);
    }
  });

  it('tells a manual check’s outcome in the chat', async () => {
    const cases: {
      lang: 'en' | 'zh';
      answer: () => Promise<UpdateOffer | null>;
      version?: () => Promise<string>;
      told: string[];
    }[] = [
      { lang: 'en', answer: () => Promise.resolve(null), told: ['🔄 Checking for updates…', "✅ You're on the latest version (0.3.2)."] },
      {
        lang: 'en',
        answer: () => Promise.resolve(null),
        version: () => Promise.reject(new Error('no host')),
        told: ['🔄 Checking for updates…', "✅ You're on the latest version."],
      },
      { lang: 'zh', answer: () => Promise.resolve(null), told: ['🔄 正在检查更新…', '✅ 已经是最新版了(0.3.2)。'] },
      {
        lang: 'en',
        answer: () => Promise.reject(new Error('the update server answered with HTTP status 404')),
        told: ['🔄 Checking for updates…', "Couldn't check for updates (the update server answered with HTTP status 404)."],
      },
      {
        lang: 'zh',
        // A failure that is not an Error object is shown by its text form.
        // eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors
        answer: () => Promise.reject('offline'),
        told: ['🔄 正在检查更新…', '检查更新失败(offline)。'],
      },
    ];
    for (const { lang, answer, version, told } of cases) {
      scriptedUpdater(answer, version);
      const { model, flow, added } = start(lang);
      await flow.checkForUpdates(true);
      expect(added()).toEqual(told.map((text) => ({ role: 'system', text })));
      expect(model.state.updateOffer).toBeNull();
    }
  });
});

describe('applyUpdate', () => {
  it('applies once however often Update is pressed, and keeps the banner while it works', async () => {
    const found = offer();
    scriptedUpdater(() => Promise.resolve(found));
    const { model, flow } = start();
    await flow.checkForUpdates(false);
    void flow.applyUpdate();
    void flow.applyUpdate();
    await flow.applyUpdate();
    expect(found.applies).toBe(1);
    expect(model.state).toMatchObject({ updateInProgress: true, updateOffer: found });
  });

  it('removes the banner and says why when applying fails', async () => {
    const found = offer(() => Promise.reject(new Error('the package does not match its signature')));
    scriptedUpdater(() => Promise.resolve(found));
    const { model, flow, added } = start();
    await flow.checkForUpdates(false);
    await flow.applyUpdate();
    expect(model.state).toMatchObject({ updateInProgress: false, updateOffer: null });
    expect(added()).toEqual([
      {
        role: 'ai',
        text: 'Update failed (the package does not match its signature). You can keep using this version.',
      },
    ]);
    // A later check that finds the update shows the banner again.
    await flow.checkForUpdates(false);
    expect(model.state.updateOffer).toBe(found);
  });

  it('does nothing before an update was found', async () => {
    scriptedUpdater(() => Promise.resolve(null));
    const { model, flow, added } = start();
    await flow.checkForUpdates(false);
    await flow.applyUpdate();
    expect(model.state.updateInProgress).toBe(false);
    expect(added()).toEqual([]);
  });
});
