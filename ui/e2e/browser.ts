// Opens the built page in Debian's Chromium with chosen local storage, for the browser tests.
import { type Browser, type BrowserContext, chromium, type Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, expect, inject } from 'vitest';

let browser: Browser;
const contexts: BrowserContext[] = [];
const pageErrors: string[] = [];

/** Starts one browser for the test file. */
export function useBrowser(): void {
  beforeAll(async () => {
    browser = await chromium.launch({
      executablePath: process.env.VOLTWISE_CHROMIUM ?? '/usr/bin/chromium',
      headless: true,
      args: [
        '--no-sandbox',
        '--disable-gpu',
        '--disable-background-networking',
        '--disable-component-update',
        '--no-first-run',
      ],
    });
  });
  afterEach(async () => {
    await Promise.all(contexts.splice(0).map((context) => context.close()));
    expect(pageErrors.splice(0)).toEqual([]);
  });
  afterAll(async () => {
    await browser?.close();
  });
}

/**
 * A fresh page (own storage) showing the workspace. `stored` seeds local storage before the page's
 * scripts run on its first load; later reloads keep what the page wrote. `prepare` may set up the
 * browser context first (say, where the relay's requests go).
 */
export async function openWorkspace(
  stored: Record<string, string> = {},
  prepare?: (context: BrowserContext) => Promise<void>,
): Promise<Page> {
  const { page, consoleErrors } = await openPage(stored, prepare);
  try {
    await page.locator('.app').waitFor({ timeout: 20_000 });
  } catch {
    throw new Error(`The workspace did not show. Console errors: ${consoleErrors.join(' | ') || 'none'}`);
  }
  return page;
}

/** A fresh page (own storage, seeded with `stored`) as it loads, and the console errors it logs. */
export async function openPage(
  stored: Record<string, string> = {},
  prepare?: (context: BrowserContext) => Promise<void>,
): Promise<{ page: Page; consoleErrors: string[] }> {
  const context = await browser.newContext({
    viewport: { width: 1280, height: 800 },
    permissions: ['clipboard-read', 'clipboard-write'],
    acceptDownloads: true,
  });
  await context.addInitScript((values: Record<string, string>) => {
    if (sessionStorage.getItem('e2e.seeded')) return;
    sessionStorage.setItem('e2e.seeded', '1');
    for (const [key, value] of Object.entries(values)) localStorage.setItem(key, value);
  }, stored);
  await prepare?.(context);
  const page = await context.newPage();
  contexts.push(context);
  const consoleErrors: string[] = [];
  page.on('pageerror', (error) => pageErrors.push(error.message));
  page.on('console', (message) => {
    if (message.type() === 'error') consoleErrors.push(message.text());
  });
  await page.goto(inject('pageUrl'));
  return { page, consoleErrors };
}

/** The page's local storage value of `key`, or null. */
export function storedItem(page: Page, key: string): Promise<string | null> {
  return page.evaluate((k) => localStorage.getItem(k), key);
}

/**
 * Polls `read` until its value passes the assertion that follows: what a click or a key starts
 * (a render, a storage write, a clipboard write) lands a moment later, later still on a busy
 * machine. The deadline is only reached by a fault. The assertion must fail on the state before
 * the action, or the wait may end before the action has landed: wait for what only its outcome has.
 */
export function eventually<T>(read: () => Promise<T>) {
  return expect.poll(read, { timeout: 30_000 });
}

/** The texts of the chat bubbles, in order. */
export function bubbleTexts(page: Page): Promise<string[]> {
  return page.locator('.messages .msg').allInnerTexts();
}

/** The text of the last chat bubble. */
export function lastBubble(page: Page): Promise<string | undefined> {
  return bubbleTexts(page).then((texts) => texts.at(-1));
}

/**
 * A stand-in desktop host in the page, answering the bridge's calls as the real one would: one
 * Mega on a port, every run answered with `run` (its log, or with `ok` false the host's failure
 * text), and every compile for the simulated board with `compiled` (its log and program). Other
 * calls are refused. Its events are sent with `hostEvent`.
 */
export async function standInHost(
  context: BrowserContext,
  run: { ok: boolean; value: string },
  compiled?: { log: string; image: string },
): Promise<void> {
  await context.addInitScript(([runAnswer, compileAnswer]) => {
    const page = window as unknown as Record<string, unknown>;
    page.__voltwiseHost = { relayUrl: 'http://127.0.0.1:8787' };
    window.addEventListener('message', (event: MessageEvent<{ voltwiseCall?: string }>) => {
      if (typeof event.data?.voltwiseCall !== 'string') return;
      const { id, name } = JSON.parse(event.data.voltwiseCall) as { id: number; name: string };
      const reply = page.__voltwiseReply as (reply: unknown) => void;
      if (name === 'list_ports') {
        const port = { address: '/dev/ttyACM0', label: '/dev/ttyACM0', board: 'Arduino Mega 2560', fqbn: 'arduino:avr:mega' };
        reply({ id, ok: true, value: [port] });
      } else if (name === 'run_sketch') {
        reply({ id, ...runAnswer });
      } else if (name === 'compile_sketch' && compileAnswer) {
        reply({ id, ok: true, value: compileAnswer });
      } else {
        reply({ id, ok: false, value: `${name} is not part of this stand-in` });
      }
    });
  }, [run, compiled] as const);
}

/** Sends the page an event as the desktop host does. */
export function hostEvent(page: Page, name: string, value: unknown): Promise<void> {
  return page.evaluate(
    (event) => (window as unknown as { __voltwiseEvent(e: unknown): void }).__voltwiseEvent(event),
    { name, value },
  );
}
