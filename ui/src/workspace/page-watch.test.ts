import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { type Core, loadCore, noHelp } from '../core';
import { hostAppWindow } from '../host/app-window';
import { setAppWindow } from '../ports/app-window';
import { type Course, listCourses, setStorageAdapter } from '../store';
import { MemoryStorage } from '../../test-support/memory-storage';
import { zh } from '../strings';
import { WorkspaceModel } from './model';
import { watchPage } from './page-watch';

const course: Course = {
  id: '0b7c2a8e-5f1d-4c3b-9a6e-2d4f8b1c7e90',
  name: 'Blinky',
  boardId: 'mega',
  circuit: { schemaVersion: 1, parts: [], nets: [] },
  code: 'void setup() {}\nvoid loop() {}\n',
  createdAt: '2025-03-01T09:30:00.000Z',
};

let core: Core;
let stored: MemoryStorage;

beforeAll(async () => {
  core = await loadCore();
});

beforeEach(() => {
  vi.useFakeTimers();
  stored = new MemoryStorage();
  stored.setItem('courses', JSON.stringify([course]));
  stored.setItem('course.open', course.id);
  setStorageAdapter(stored);
  // The desktop window, whose closing the host tells through `__voltwiseClosing`.
  setAppWindow(hostAppWindow);
});

afterEach(() => {
  vi.useRealTimers();
});

// The browser page's two event targets, with a visibility the test sets.
function fakePage() {
  const visibility: { visibilityState: DocumentVisibilityState } = { visibilityState: 'visible' };
  const document = Object.assign(new EventTarget(), visibility);
  return { window: new EventTarget(), document };
}

const storedCode = () => listCourses()[0].code;

describe('an edit waiting for its pause', () => {
  type Page = ReturnType<typeof fakePage>;
  const leaving: [string, (page: Page, stop: () => void) => void][] = [
    ['the page is hidden', (page) => {
      page.document.visibilityState = 'hidden';
      page.document.dispatchEvent(new Event('visibilitychange'));
    }],
    ['the page goes away', (page) => page.window.dispatchEvent(new Event('pagehide'))],
    ['the desktop window closes', () => {
      (globalThis as { __voltwiseClosing?: () => void }).__voltwiseClosing?.();
    }],
    ['the workspace leaves the screen', (_, stop) => stop()],
  ];

  it.each(leaving)('is written at once when %s', (_, leave) => {
    const page = fakePage();
    const model = new WorkspaceModel(core, noHelp);
    const stop = watchPage(model, page);
    model.set({ code: 'last edit' });
    expect(storedCode()).toBe(course.code);
    leave(page, stop);
    expect(storedCode()).toBe('last edit');
    stop();
  });

  it('waits on when the page becomes visible, and nothing is watched after stopping', () => {
    const page = fakePage();
    const model = new WorkspaceModel(core, noHelp);
    const stop = watchPage(model, page);
    model.set({ code: 'shown again' });
    page.document.dispatchEvent(new Event('visibilitychange'));
    expect(storedCode()).toBe(course.code);
    stop();

    model.set({ code: 'after stopping' });
    page.window.dispatchEvent(new Event('pagehide'));
    page.document.visibilityState = 'hidden';
    page.document.dispatchEvent(new Event('visibilitychange'));
    expect(storedCode()).toBe('shown again');
  });
});

describe('a write the store refuses', () => {
  it('is told once in the chat, also when the writing operation resets the chat', async () => {
    const model = new WorkspaceModel(core, noHelp);
    const stop = watchPage(model, fakePage());
    stored.refuseWrites = true;
    model.switchLanguage('zh');
    await vi.waitFor(() => expect(model.state.chatBubbles.at(-1)?.text).toBe(zh.storeWriteRefused));
    // More refused writes: the pending edit, opening a lesson. The child is not told again.
    model.set({ code: 'more' });
    vi.advanceTimersByTime(1000);
    model.openLesson(1);
    await Promise.resolve();
    expect(model.state.chatBubbles.filter((b) => b.text === zh.storeWriteRefused)).toHaveLength(1);
    // The workspace goes on from memory; what was stored stays as it was.
    expect(model.state).toMatchObject({ lang: 'zh', lessonIdx: 1, currentCourse: null });
    expect(storedCode()).toBe(course.code);
    expect(stored.getItem('course.open')).toBe(course.id);
    stop();
  });
});
