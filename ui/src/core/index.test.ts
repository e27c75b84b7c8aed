import { beforeAll, describe, expect, it } from 'vitest';
import { type Core, loadCore } from './index';

let core: Core;
beforeAll(async () => {
  core = await loadCore();
});

describe('core wrapper', () => {
  it('loads the module once', async () => {
    expect(await loadCore()).toBe(core);
  });

  it('hands out each lesson circuit as one object, on every board and every call', () => {
    const mega = core.lessonsForBoard('mega');
    expect(core.lessonsForBoard('mega')).toBe(mega);
    mega.forEach((lesson, i) => {
      expect(core.lessonsForBoard('esp32')[i]!.circuitModel).toBe(lesson.circuitModel);
    });
    expect(core.lessonsForBoard('no-such-board')).toBe(mega);
  });

  it('reads validation results with their lists always present', () => {
    expect(core.validateCircuit({ schemaVersion: 1, parts: [], nets: [] })).toMatchObject({ ok: true, errors: [] });
    const bad = core.validateCircuit(undefined);
    expect(bad.ok).toBe(false);
    expect(bad.errors.length).toBeGreaterThan(0);
  });
});
