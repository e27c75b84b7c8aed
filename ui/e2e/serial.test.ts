// The Serial and Plot views in the browser, fed by a stand-in desktop host's events: what they
// show in both languages, the plot's chart loaded only when first opened, and a flood that neither
// stalls the page nor grows its memory.
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { eventually, hostEvent, openWorkspace, standInHost, useBrowser } from './browser';

useBrowser();

const flashed = '▶ Compiling…\n✅ Compiled\n\n▶ Uploading to /dev/ttyACM0 …\n✅ Flashed to the board 🎉\n';

/** The workspace after a successful run, the board's port opened at `speed`. */
async function afterRun(lang: 'en' | 'zh', speed = 9600): Promise<Page> {
  const page = await openWorkspace({ lang }, (context) => standInHost(context, { ok: true, value: flashed }));
  await page.locator('.tab-btn').nth(1).click();
  await page.locator('.btn-run').click();
  await page.locator('.console', { hasText: '✅ Flashed' }).waitFor();
  await hostEvent(page, 'serialOpened', { port: '/dev/ttyACM0', speed });
  return page;
}

const serialText = (page: Page) => page.locator('.serial-lines').textContent();

describe('the Serial and Plot views', () => {
  it('show the board’s lines and draw their numbers, the chart loaded only then', async () => {
    const page = await afterRun('en');
    const scripts: string[] = [];
    page.on('request', (request) => scripts.push(request.url()));
    await eventually(() => page.locator('.output-tab[aria-selected=true]').innerText()).toBe('📟 Serial');
    await hostEvent(page, 'serialLines', { lines: ['light:512,dark:3', 'light:490,dark:9', 'hello'], missed: 0 });
    await eventually(() => serialText(page)).toBe(
      '🔌 Listening to the board on /dev/ttyACM0 (9600 baud)\nlight:512,dark:3\nlight:490,dark:9\nhello\n',
    );
    expect(scripts).toEqual([]);

    await page.locator('.output-tab', { hasText: 'Plot' }).click();
    await page.locator('.plot-chart canvas').waitFor();
    expect(scripts.some((url) => /plot-chart-.*\.js$/.test(url))).toBe(true);
    await eventually(() => page.locator('.plot-chart .u-series th').allInnerTexts()).toEqual(['Line', 'light', 'dark']);
    await hostEvent(page, 'serialLines', { lines: ['12 34'], missed: 0 });
    await eventually(() => page.locator('.plot-chart .u-series th').allInnerTexts()).toEqual([
      'Line',
      'light',
      'dark',
      'value 1',
      'value 2',
    ]);

    await hostEvent(page, 'serialEnded', { reason: 'portGone', detail: 'Input/output error (os error 5)' });
    await page.locator('.output-tab', { hasText: 'Serial' }).click();
    await eventually(() => serialText(page)).toMatch(/is the USB cable still plugged in\?/);
  });

  it('speak Chinese', async () => {
    const page = await afterRun('zh', 115200);
    await hostEvent(page, 'serialLines', { lines: ['温度:23'], missed: 0 });
    await eventually(() => serialText(page)).toBe('🔌 正在听 /dev/ttyACM0 上的板子(115200 波特)\n温度:23\n');
    await page.locator('.output-tab', { hasText: '图表' }).click();
    await eventually(() => page.locator('.plot-chart .u-series th').allInnerTexts()).toEqual(['行号', '温度']);
  });

  // 1 MB/s for 10 s, in batches as the host sends them (each 10 ms), while the Plot view draws:
  // the page answers at once throughout, keeps 2,000 lines and its memory does not grow with the
  // flood.
  it('keep the page answering through a flood', async () => {
    const page = await afterRun('en', 115200);
    await page.locator('.output-tab', { hasText: 'Plot' }).click();
    await page.locator('.plot-chart canvas').waitFor();
    const figures = await page.evaluate(async () => {
      const send = (window as unknown as { __voltwiseEvent: (event: unknown) => void }).__voltwiseEvent;
      const heap = () => (performance as unknown as { memory: { usedJSHeapSize: number } }).memory.usedJSHeapSize;
      const heapBefore = heap();
      let reading = 0;
      let bytes = 0;
      let worstLag = 0;
      let lagProbe = performance.now();
      const probe = setInterval(() => {
        const now = performance.now();
        worstLag = Math.max(worstLag, now - lagProbe - 10);
        lagProbe = now;
      }, 10);
      const start = performance.now();
      for (let tick = 1; tick <= 1000; tick++) {
        const lines: string[] = [];
        for (let size = 0; size < 10_000; size += lines.at(-1)!.length + 1) lines.push(`light:${reading++ % 1024}`);
        bytes += lines.reduce((sum, line) => sum + line.length + 1, 0);
        send({ name: 'serialLines', value: { lines, missed: 0 } });
        await new Promise((resolve) => setTimeout(resolve, Math.max(0, start + tick * 10 - performance.now())));
      }
      clearInterval(probe);
      return { bytes, seconds: (performance.now() - start) / 1000, worstLag, heapGrowth: heap() - heapBefore };
    });
    console.log(
      `flood in the page: ${(figures.bytes / 1e6).toFixed(1)} MB in ${figures.seconds.toFixed(1)} s, ` +
        `longest stall ${figures.worstLag.toFixed(0)} ms, heap grew ${(figures.heapGrowth / 1e6).toFixed(1)} MB`,
    );
    expect(figures.bytes).toBeGreaterThanOrEqual(10e6);
    // A stall a child would notice; the page draws at most once a frame, so it stays far below.
    expect(figures.worstLag).toBeLessThan(1000);
    expect(figures.heapGrowth).toBeLessThan(50e6);
    await page.locator('.output-tab', { hasText: 'Serial' }).click();
    await eventually(() =>
      page.evaluate(() => document.querySelector('.serial-lines')!.textContent.split('\n').filter(Boolean).length),
    ).toBe(2000);
    await page.locator('.chat-input input').fill('still here');
    expect(await page.locator('.chat-input input').inputValue()).toBe('still here');
  });
});
