import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { bubbleTexts, eventually, lastBubble, openWorkspace, storedItem, useBrowser } from './browser';
import { savedCourse } from './fixtures';

useBrowser();

describe('the Load dialog', () => {
  it('opens a lesson', async () => {
    const page = await openWorkspace();
    await page.locator('.load-btn').click();
    await eventually(() => page.locator('.load-item.active .load-item-name').innerText()).toBe('Make the light blink');
    await eventually(() => page.locator('.load-empty').innerText()).toBe(
      "Nothing saved yet — make something cool and I'll save it for you! 🌟",
    );
    await page.locator('.load-item', { hasText: 'A button switch' }).click();
    await eventually(() => page.locator('.modal').count()).toBe(0);
    await eventually(() => page.locator('.panel-sub').innerText()).toBe('A button switch');
    // The tutor's greeting follows the lesson line (here it cannot reach a relay).
    await eventually(() => bubbleTexts(page)).toContainEqual(
      expect.stringMatching(/^Lesson 2: “A button switch” ★★ — /),
    );
  });

  it('opens a saved course and deletes the open one', async () => {
    const other = savedCourse({ id: '7f0e6a3c-1b2d-4e5f-8a9b-0c1d2e3f4a5b', name: 'Other', boardId: 'mega' });
    const page = await openWorkspace({ courses: JSON.stringify([savedCourse(), other]) });
    await page.locator('.load-btn').click();
    await page.locator('.load-item', { hasText: 'Green glow' }).click();
    await eventually(() => page.locator('.panel-sub').innerText()).toBe('Green glow');
    await eventually(() => page.locator('.board-sel').inputValue()).toBe('esp32');
    await eventually(() => storedItem(page, 'course.open')).toBe(savedCourse().id);

    await page.locator('.load-btn').click();
    await page.locator('.load-item', { hasText: 'Green glow' }).locator('.load-del').click();
    await eventually(() => page.locator('.load-item-name', { hasText: 'Green glow' }).count()).toBe(0);
    expect(await page.locator('.load-item-name', { hasText: 'Other' }).count()).toBe(1);
    await page.locator('.modal-btns button').click();
    await eventually(() => page.locator('.panel-sub').innerText()).toBe('Make the light blink');
    await eventually(() => page.locator('.parts').count()).toBe(1);
    await eventually(() => storedItem(page, 'course.open')).toBeNull();
    await eventually(async () => JSON.parse((await storedItem(page, 'courses'))!) as unknown).toEqual([other]);
  });

  it('keeps a broken course closed and says so', async () => {
    const broken = savedCourse({ circuit: { schemaVersion: 1, parts: [{ id: 'x', kind: 'laser' }], nets: [] } });
    const page = await openWorkspace({ courses: JSON.stringify([broken]) });
    await page.locator('.load-btn').click();
    await page.locator('.load-item', { hasText: 'Green glow' }).click();
    await eventually(() => page.locator('.modal').count()).toBe(0);
    await eventually(() => lastBubble(page)).toBe("Oops — that course looks broken, so I couldn't open it.");
    expect(await page.locator('.panel-sub').innerText()).toBe('Make the light blink');
  });
});

describe('the Settings dialog', () => {
  /** Opens Settings and waits until it shows the stored values (Save is enabled from then on). */
  async function openSettings(page: Page) {
    await page.locator('.icon-btn').click();
    const dialog = page.locator('.modal');
    await eventually(() => dialog.locator('.btn-run').isEnabled()).toBe(true);
    return dialog;
  }

  const storedSettings = async (page: Page) => {
    const stored = await storedItem(page, 'ai.settings');
    return stored === null ? null : (JSON.parse(stored) as unknown);
  };

  const sealedKey: unknown = expect.stringMatching(/^vw-aes-gcm:/);
  const savedIndicator = (page: Page) => page.getByRole('status', { name: 'Your key is saved' });

  it('opens on the first provider and stores a key sealed, shows it only as saved, then removes it', async () => {
    const page = await openWorkspace();
    const dialog = await openSettings(page);
    expect(await dialog.locator('select').inputValue()).toBe('anthropic');
    expect(await dialog.locator('input[type=text]').inputValue()).toBe('claude-sonnet-4-6');
    expect(await dialog.locator('input[type=password]').inputValue()).toBe('');
    expect(await savedIndicator(page).count()).toBe(0);
    expect(await dialog.locator('.update-check').count()).toBe(0);

    await dialog.locator('select').selectOption('openai');
    await eventually(() => dialog.locator('input[type=text]').inputValue()).toBe('gpt-4o');
    await dialog.locator('input[type=password]').fill('  sk-test-123  ');
    await dialog.locator('.btn-run').click();
    await eventually(() => storedSettings(page)).toEqual({ provider: 'openai', model: 'gpt-4o', key: sealedKey });
    expect(await storedItem(page, 'ai.settings')).not.toContain('sk-test-123');
    await eventually(() => lastBubble(page)).toBe('✅ Saved — now using your own AI.');
    await eventually(() => page.locator('.modal').count()).toBe(0);

    await openSettings(page);
    expect(await savedIndicator(page).innerText()).toBe('•••••••• Your key is saved');
    expect(await dialog.locator('input[type=password]').inputValue()).toBe('');
    await dialog.locator('.key-saved button', { hasText: 'Remove' }).click();
    await eventually(() => savedIndicator(page).count()).toBe(0);
    await dialog.locator('input[type=password]').fill('   '); // blanks count as no key
    await dialog.locator('.btn-run').click();
    await eventually(() => storedSettings(page)).toBeNull();
    await eventually(() => lastBubble(page)).toBe('Switched back to the built-in AI.');
  });

  it('keeps the saved key while the model changes, and replaces it with a newly typed one', async () => {
    const page = await openWorkspace();
    let dialog = await openSettings(page);
    await dialog.locator('input[type=password]').fill('sk-ant-first');
    await dialog.locator('.btn-run').click();
    await eventually(() => storedSettings(page)).toMatchObject({ key: sealedKey });
    const first = (await storedSettings(page)) as { key: string };

    dialog = await openSettings(page);
    expect(await savedIndicator(page).count()).toBe(1);
    const bubbles = await bubbleTexts(page);
    await dialog.locator('input[type=text]').fill('claude-opus-4-1');
    await dialog.locator('.btn-run').click();
    await eventually(() => storedSettings(page)).toEqual({ ...first, model: 'claude-opus-4-1' });
    // The first save said the same; only a second bubble is this save's.
    await eventually(() => bubbleTexts(page)).toEqual([...bubbles, '✅ Saved — now using your own AI.']);

    dialog = await openSettings(page);
    await dialog.locator('input[type=password]').fill('sk-ant-second');
    await dialog.locator('.btn-run').click();
    // The model is stored already; only the key tells that this save has landed.
    await eventually(async () => ((await storedSettings(page)) as { key: string }).key).not.toBe(first.key);
    expect(await storedSettings(page)).toEqual({ provider: 'anthropic', model: 'claude-opus-4-1', key: sealedKey });
  });

  it("fills in the provider's default model when the model box is left empty", async () => {
    const page = await openWorkspace();
    const dialog = await openSettings(page);
    await dialog.locator('input[type=text]').fill('  ');
    await dialog.locator('input[type=password]').fill('sk-ant-1');
    await dialog.locator('.btn-run').click();
    await eventually(() => storedSettings(page)).toEqual({
      provider: 'anthropic',
      model: 'claude-sonnet-4-6',
      key: sealedKey,
    });
  });

  it('stays open and says so when the settings cannot be stored', async () => {
    const page = await openWorkspace();
    const dialog = await openSettings(page);
    await page.evaluate(() => {
      Storage.prototype.setItem = () => {
        throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
      };
    });
    await dialog.locator('input[type=password]').fill('sk-ant-1');
    await dialog.locator('.btn-run').click();
    await eventually(() => dialog.locator('.modal-error').innerText()).toBe(
      "😕 I couldn't save that, so nothing changed. Please try again.",
    );
    expect(await storedItem(page, 'ai.settings')).toBeNull();
    expect(await lastBubble(page)).not.toBe('✅ Saved — now using your own AI.');
  });

  it('closes without a word on Cancel, Escape or a click on the backdrop', async () => {
    const page = await openWorkspace();
    const before = await bubbleTexts(page);
    const modals = () => page.locator('.modal').count();
    await page.locator('.icon-btn').click();
    await page.locator('.modal-backdrop').click({ position: { x: 5, y: 5 } });
    await eventually(modals).toBe(0);
    await page.locator('.icon-btn').click();
    await page.locator('.modal').click();
    expect(await modals()).toBe(1);
    await page.locator('.modal .btn-ghost', { hasText: 'Cancel' }).click();
    await eventually(modals).toBe(0);
    await page.locator('.load-btn').click();
    await page.locator('.modal').waitFor();
    await page.keyboard.press('Escape');
    await eventually(modals).toBe(0);
    expect(await bubbleTexts(page)).toEqual(before);
  });
});
