import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, inject, it } from 'vitest';
import { eventually, lastBubble, openWorkspace, useBrowser } from './browser';
import { type LocalRelay, startLocalRelay } from './relay';

useBrowser();

let relay: LocalRelay;
beforeAll(async () => {
  relay = await startLocalRelay(new URL(inject('pageUrl')).origin);
});
afterAll(() => relay?.stop());

const profile = JSON.stringify({ name: 'Mia', age: 9, createdAt: '2025-03-01T09:30:00.000Z' });

function openTutor(stored: Record<string, string> = { 'child.profile': profile }): Promise<Page> {
  return openWorkspace(stored, (context) => relay.attach(context));
}

async function say(page: Page, text: string) {
  await page.locator('.chat-input input').fill(text);
  await page.locator('.chat-input button').click();
}

/** Records every text the last bubble shows while a reply streams. */
function watchReplies(page: Page) {
  return page.evaluate(() => {
    const seen: string[] = [];
    new MutationObserver(() => {
      const text = ([...document.querySelectorAll('.messages .msg')].at(-1)?.textContent ?? '').trim();
      if (text.startsWith('You said') && seen.at(-1) !== text) seen.push(text);
    }).observe(document.querySelector('.messages')!, { subtree: true, childList: true, characterData: true });
    Object.assign(window, { seenReplies: seen });
  });
}

const seenReplies = (page: Page) => page.evaluate(() => (window as unknown as { seenReplies: string[] }).seenReplies);

describe('the tutor through the local relay', () => {
  it('streams a reply piece by piece', async () => {
    const page = await openTutor();
    await watchReplies(page);
    // The stand-in model holds the reply half-way until released.
    const message = '/hold hello there my friend how are you today';
    const whole = `You said: ${message}`;
    await say(page, message);
    await eventually(() => lastBubble(page)).toMatch(/^You said: \/hold /);
    expect(await lastBubble(page)).not.toBe(whole);
    await relay.releaseHeldReplies();
    await eventually(() => lastBubble(page)).toBe(whole);
    expect(await page.locator('.messages .msg.user').last().innerText()).toBe(message);
    const seen = await seenReplies(page);
    expect(seen.length).toBeGreaterThan(1);
    expect(seen.every((text, i) => i === 0 || text.startsWith(seen[i - 1]))).toBe(true);
    // Once the turn is over, the quick actions are back and sending waits for a new message.
    await eventually(() => page.locator('.quick-action').first().isDisabled()).toBe(false);
    expect(await page.locator('.chat-input button').isDisabled()).toBe(true);
  });

  it('puts the model code into the editor and offers its block under the reply', async () => {
    const page = await openTutor();
    await say(page, 'make the code faster');
    await eventually(() => lastBubble(page)).toBe(
      '✏️ Put it in the code panel — press ▶ Run to try it.',
    );
    await eventually(() => page.locator('.cm-content').innerText()).toContain('delay(200);');
    await eventually(() => page.locator('.apply-code').innerText()).toBe('↘ Use this code');
    expect(await page.locator('.msg.ai.md pre code').innerText()).toContain('digitalWrite(13, HIGH);');
  });

  it('changes the circuit picture when the model sends a new circuit', async () => {
    const page = await openTutor();
    await page.locator('.circuit-svg svg').waitFor();
    const before = await page.locator('.circuit-svg').innerHTML();
    await say(page, 'add a green light to my circuit');
    await eventually(() => lastBubble(page)).toBe('🔌 Updated the circuit!');
    await eventually(() => page.locator('.circuit-svg').innerHTML()).not.toBe(before);
    expect(await page.locator('.circuit-svg svg').count()).toBe(1);
  });

  it('asks before running, and runs on yes', async () => {
    const page = await openTutor();
    await say(page, 'flash it');
    await eventually(() => page.locator('.confirm-bar').innerText()).toContain(
      'Your teacher wants to flash this to the board — try it?',
    );
    await page.locator('.confirm-yes').click();
    await eventually(() => page.locator('.confirm-bar').count()).toBe(0);
    // The web preview cannot flash, and says so.
    await eventually(() => lastBubble(page)).toContain("You can't flash in the web preview");
  });
});

describe('the tutor without a relay', () => {
  it('ends the turn in the error bubble', async () => {
    // Nothing is routed: the page's own relay address has no relay in the tests.
    const page = await openWorkspace({ 'child.profile': profile }, async (context) => {
      await context.route('http://127.0.0.1:8787/api/chat', (route) => route.abort('connectionrefused'));
    });
    await say(page, 'hi');
    await eventually(() => lastBubble(page)).toMatch(
      /^I couldn't reach my brain just now \(.+\)\. Check the API key in ⚙\.$/,
    );
    await eventually(() => page.locator('.chat-input input').isDisabled()).toBe(false);
  });
});
