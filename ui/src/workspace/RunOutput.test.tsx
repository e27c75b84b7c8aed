// @vitest-environment happy-dom
import { render } from 'preact';
import { afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { type Core, loadCore, noHelp } from '../core';
import { setStorageAdapter } from '../store';
import { en, zh } from '../strings';
import { MemoryStorage } from '../../test-support/memory-storage';
import { WorkspaceModel } from './model';
import { RunOutput } from './RunOutput';
import { useModelState } from './use-model-state';

function Shown({ model }: { model: WorkspaceModel }) {
  return <RunOutput model={model} state={useModelState(model)} />;
}

let core: Core;
let model: WorkspaceModel;
let root: HTMLElement;
beforeAll(async () => {
  core = await loadCore();
});
beforeEach(() => {
  setStorageAdapter(new MemoryStorage());
  model = new WorkspaceModel(core, noHelp);
  root = document.createElement('div');
  document.body.append(root);
  render(<Shown model={model} />, root);
});
afterEach(() => {
  render(null, root);
  root.remove();
});

const frame = () => new Promise(requestAnimationFrame);
const tabs = () => [...root.querySelectorAll('[role=tab]')].map((tab) => [tab.textContent, tab.getAttribute('aria-selected')]);
const lines = () => root.querySelector('.serial-lines')?.textContent;
const button = (text: string) => [...root.querySelectorAll('button')].find((b) => b.textContent === text)!;

describe('the views under ▶ Run', () => {
  it('shows nothing before a run, then the console alone', async () => {
    expect(root.innerHTML).toBe('');
    model.set({ consoleText: '✅ Compiled' });
    await frame();
    expect(tabs()).toEqual([]);
    expect(root.querySelector('.console')?.textContent).toBe('✅ Compiled');
  });

  it('shows the board’s lines and what happened to its port, in the child’s language', async () => {
    model.set({ consoleText: '✅ Flashed', serialShown: true, outputView: 'serial' });
    model.serial.opened('/dev/ttyACM0', 9600);
    await frame();
    expect(tabs()).toEqual([
      ['📜 Console', 'false'],
      ['📟 Serial', 'true'],
      ['📈 Plot', 'false'],
    ]);
    expect(lines()).toBe(`${en.serialOpened('/dev/ttyACM0', 9600)}\n${en.serialWaiting}`);

    model.serial.linesArrived(['light:512', '温度 23 \uFFFD']);
    model.serial.ended('portGone', 'Input/output error (os error 5)');
    await frame();
    expect(lines()).toBe(
      `${en.serialOpened('/dev/ttyACM0', 9600)}\nlight:512\n温度 23 \uFFFD\n${en.serialEnded.portGone}\n`,
    );
    expect(root.querySelector('.serial-note:last-child')?.getAttribute('title')).toBe('Input/output error (os error 5)');

    model.switchLanguage('zh');
    await frame();
    expect(tabs().map(([label]) => label)).toEqual(['📟 串口', '📈 图表']);
    expect(lines()).toContain(zh.serialEnded.portGone);
  });

  it('pauses, clears and keeps the newest line in sight', async () => {
    model.set({ serialShown: true, outputView: 'serial' });
    model.serial.linesArrived(Array.from({ length: 200 }, (_, i) => `${i}`));
    await frame();
    const text = root.querySelector<HTMLElement>('.serial-lines')!;
    expect(lines()).toMatch(/^0\n1\n[^]*\n199\n$/);

    button(en.serialPause).click();
    model.serial.linesArrived(['200']);
    await frame();
    expect(lines()).not.toContain('200');
    button(en.serialResume).click();
    await frame();
    expect(lines()).toMatch(/\n200\n$/);

    root.querySelector<HTMLInputElement>('.serial-follow input')!.click();
    text.scrollTop = 0;
    model.serial.linesArrived(['201']);
    await frame();
    expect(text.scrollTop).toBe(0);

    button(en.serialClear).click();
    await frame();
    expect(lines()).toBe(en.serialWaiting);
    // The tab stays where the child put it, the Plot view with it.
    root.querySelector<HTMLButtonElement>('[role=tab]:last-child')!.click();
    await frame();
    expect(root.querySelector('.plot-empty')?.textContent).toBe(en.plotEmpty);
  });
});
