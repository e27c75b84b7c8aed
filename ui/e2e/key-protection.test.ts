// The learner's API key in the web preview: sealed in local storage under a key the browser keeps
// in IndexedDB, shown in Settings only as saved, revealed only for the tutor's request.
import type { BrowserContext, Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { bubbleTexts, eventually, lastBubble, openWorkspace, storedItem, useBrowser } from './browser';

useBrowser();

const RELAY_CHAT = 'http://127.0.0.1:8787/api/chat';
const SECRET = 'sk-test-Secret-4f9a';
const profile = JSON.stringify({ name: 'Mia', age: 9, createdAt: '2025-03-01T09:30:00.000Z' });

/** Answers the page's relay requests with a short reply and keeps their bodies. */
async function recordRelay(context: BrowserContext, bodies: Record<string, unknown>[]) {
  await context.route(RELAY_CHAT, async (route) => {
    const cors = { 'access-control-allow-origin': '*', 'access-control-allow-headers': 'content-type' };
    if (route.request().method() === 'OPTIONS') return route.fulfill({ status: 204, headers: cors });
    bodies.push(route.request().postDataJSON() as Record<string, unknown>);
    await route.fulfill({ status: 200, headers: cors, body: '{"t":"text","v":"Hello!"}\n' });
  });
}

async function openWithRelay(stored: Record<string, string> = {}) {
  const bodies: Record<string, unknown>[] = [];
  const page = await openWorkspace({ 'child.profile': profile, ...stored }, (context) =>
    recordRelay(context, bodies),
  );
  return { page, bodies };
}

/** Sends a chat message and waits for the relay to have been asked. */
async function say(page: Page, bodies: unknown[], text: string) {
  const before = bodies.length;
  await page.locator('.chat-input input').fill(text);
  await page.locator('.chat-input button').click();
  await eventually(() => Promise.resolve(bodies.length)).toBe(before + 1);
}

async function saveKey(page: Page, key: string) {
  await page.locator('.icon-btn').click();
  await page.locator('.modal input[type=password]').fill(key);
  await page.locator('.modal .btn-run').click();
  await eventually(() => lastBubble(page)).toBe('✅ Saved — now using your own AI.');
}

const storedKey = async (page: Page) =>
  (JSON.parse((await storedItem(page, 'ai.settings')) ?? 'null') as { key: string } | null)?.key;

const savedIndicator = (page: Page) => page.getByRole('status', { name: 'Your key is saved' });

describe("the learner's API key in the web preview", () => {
  it('is stored sealed, shown only as saved, and sent with the next turn', async () => {
    const { page, bodies } = await openWithRelay();
    await saveKey(page, SECRET);
    const sealed = await storedKey(page);
    expect(sealed).toMatch(/^vw-aes-gcm:[A-Za-z0-9+/]+=*$/);
    expect(await storedItem(page, 'ai.settings')).not.toContain('Secret');
    // The sealing key is a CryptoKey in IndexedDB that the page itself cannot export.
    const sealingKey = await page.evaluate(async () => {
      const db = await new Promise<IDBDatabase>((resolve, reject) => {
        const opening = indexedDB.open('voltwise.keys');
        opening.onsuccess = () => resolve(opening.result);
        opening.onerror = () => reject(opening.error ?? new Error('no database'));
      });
      const key = await new Promise<unknown>((resolve) => {
        const read = db.transaction('keys').objectStore('keys').get('ai.settings.key');
        read.onsuccess = () => resolve(read.result);
      });
      db.close();
      if (!(key instanceof CryptoKey)) return null;
      const exported = await crypto.subtle.exportKey('raw', key).then(() => true, () => false);
      return { algorithm: key.algorithm.name, extractable: key.extractable, exported };
    });
    expect(sealingKey).toEqual({ algorithm: 'AES-GCM', extractable: false, exported: false });

    await say(page, bodies, 'hi');
    expect(bodies.at(-1)).toMatchObject({ provider: 'anthropic', model: 'claude-sonnet-4-6', apiKey: SECRET });

    // After a restart the key is still there, shown as saved and never put back into the page.
    await page.reload();
    await page.locator('.icon-btn').click();
    await eventually(() => savedIndicator(page).count()).toBe(1);
    expect(await page.locator('.modal input[type=password]').inputValue()).toBe('');
    expect(await page.locator('.modal input[type=password]').getAttribute('placeholder')).toBe(
      'Type a new key to replace it…',
    );
    expect(await page.content()).not.toContain('Secret');
    await page.locator('.modal .btn-ghost', { hasText: 'Cancel' }).click();
    await say(page, bodies, 'hi again');
    expect(bodies.at(-1)).toMatchObject({ apiKey: SECRET });
  });

  it('kept in clear by the version out now is sealed at start and still used', async () => {
    const clear = JSON.stringify({ provider: 'openai', model: 'gpt-4o', key: SECRET });
    const { page, bodies } = await openWithRelay({ 'ai.settings': clear });
    await eventually(() => storedKey(page)).toMatch(/^vw-aes-gcm:/);
    expect(await storedItem(page, 'ai.settings')).not.toContain('Secret');
    await say(page, bodies, 'hi');
    expect(bodies.at(-1)).toMatchObject({ provider: 'openai', model: 'gpt-4o', apiKey: SECRET });
  });

  it('reads as absent once the browser lost the sealing key, without any notice', async () => {
    const { page, bodies } = await openWithRelay();
    await saveKey(page, SECRET);
    await page.evaluate(
      () =>
        new Promise((resolve, reject) => {
          const deleting = indexedDB.deleteDatabase('voltwise.keys');
          deleting.onsuccess = resolve;
          deleting.onerror = reject;
        }),
    );
    await page.reload();
    await page.locator('.app').waitFor();
    const greeting = await bubbleTexts(page);
    await say(page, bodies, 'hi');
    expect(bodies.at(-1)).not.toHaveProperty('apiKey');
    expect(bodies.at(-1)).not.toHaveProperty('provider');
    await eventually(() => bubbleTexts(page)).toEqual([...greeting, 'hi', 'Hello!']);

    await page.locator('.icon-btn').click();
    await eventually(() => page.locator('.modal .btn-run').isEnabled()).toBe(true);
    expect(await savedIndicator(page).count()).toBe(0);
    expect(await page.locator('.modal input[type=password]').getAttribute('placeholder')).toBe('sk-ant-…');
  });
});
