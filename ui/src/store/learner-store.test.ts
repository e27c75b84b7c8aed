import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { CircuitModel } from '../core';
import {
  type Course,
  clearAiSettings,
  deleteCourse,
  findCourse,
  isCourseRecord,
  type KeyProtector,
  listCourses,
  loadAiChoice,
  loadAiSettings,
  loadBoardId,
  loadChildProfile,
  loadCircuitOverride,
  loadLanguage,
  newCourseId,
  onWriteRefused,
  plainKeyProtector,
  protectStoredKey,
  removeItem,
  restoreOpenCourse,
  saveAiChoice,
  saveAiSettings,
  saveChildProfile,
  saveCircuitOverride,
  setKeyProtector,
  setStorageAdapter,
  upsertCourse,
  writeItem,
} from './index';
import { MemoryStorage } from '../../test-support/memory-storage';

const circuit: CircuitModel = { schemaVersion: 1, parts: [], nets: [] };

function course(id: string, name = id, extra: Partial<Course> = {}): Course {
  return {
    id,
    name,
    boardId: 'mega',
    circuit,
    code: `// ${name}`,
    createdAt: '2025-03-01T09:30:00.000Z',
    ...extra,
  };
}

let store: MemoryStorage;

beforeEach(() => {
  store = new MemoryStorage();
  setStorageAdapter(store);
});

afterEach(() => {
  setKeyProtector(plainKeyProtector);
});

const storedIds = () => (JSON.parse(store.values.get('courses')!) as Course[]).map((c) => c.id);

it('fails with the startup hint when no port was installed', async () => {
  vi.resetModules();
  const fresh = await import('./index');
  expect(() => fresh.loadLanguage()).toThrow(
    'StoragePort not set. Call setStorageAdapter() at startup.',
  );
});

describe('reading records tolerates stored junk', () => {
  // Junk that no record survives, whatever its shape check.
  const junkForAll = [undefined, '', 'not json', '{"name":', '[]', 'null', '42', '"text"', '{}'];

  const records = [
    {
      key: 'child.profile',
      load: () => Promise.resolve(loadChildProfile()),
      junk: ['[{"name":"Mia"}]', '{"age":9}', '{"name":5}', '{"name":null}'],
      good: '{"name":"Mia"}',
    },
    {
      key: 'ai.settings',
      load: loadAiSettings,
      junk: [
        '{"provider":"openai","model":"gpt-4o"}',
        '{"provider":"openai","model":"","key":"sk-1"}',
        '{"provider":"","model":"gpt-4o","key":"sk-1"}',
        '{"provider":"openai","model":"gpt-4o","key":7}',
        '[{"provider":"openai","model":"gpt-4o","key":"sk-1"}]',
      ],
      good: '{"provider":"openai","model":"gpt-4o","key":"sk-1"}',
    },
    {
      key: 'circuit.override.blink',
      load: () => Promise.resolve(loadCircuitOverride('blink')),
      junk: [
        '{"schemaVersion":2,"parts":[],"nets":[]}',
        '{"schemaVersion":"1"}',
        '[{"schemaVersion":1}]',
      ],
      good: '{"schemaVersion":1}',
    },
  ];

  for (const { key, load, junk, good } of records) {
    it(`${key}: junk reads as absent and stays in the store`, async () => {
      for (const value of [...junkForAll, ...junk]) {
        store.values.clear();
        if (value !== undefined) store.setItem(key, value);
        await expect(load(), String(value)).resolves.toBeNull();
        expect(store.getItem(key)).toBe(value ?? null);
      }
    });

    it(`${key}: a well-formed value is read back`, async () => {
      store.setItem(key, good);
      await expect(load()).resolves.toEqual(JSON.parse(good));
    });
  }

  it('a port whose reads throw gives nothing', async () => {
    setStorageAdapter({
      getItem: () => {
        throw new Error('storage is gone');
      },
      setItem: () => {},
      removeItem: () => {},
    });
    expect(loadChildProfile()).toBeNull();
    await expect(loadAiSettings()).resolves.toBeNull();
    expect(loadCircuitOverride('blink')).toBeNull();
    expect(listCourses()).toEqual([]);
    expect(restoreOpenCourse(() => ({ ok: true }))).toBeNull();
    expect(loadLanguage()).toBe('en');
    expect(loadBoardId()).toBe('mega');
  });
});

describe('writing records', () => {
  it('writes the child profile with its keys in order and reads it back', () => {
    saveChildProfile({ age: 10, createdAt: '2025-03-01T09:30:00.000Z', name: 'Mia' });
    expect(store.getItem('child.profile')).toBe(
      '{"name":"Mia","age":10,"createdAt":"2025-03-01T09:30:00.000Z"}',
    );
    expect(loadChildProfile()).toEqual({
      name: 'Mia',
      age: 10,
      createdAt: '2025-03-01T09:30:00.000Z',
    });
  });

  it('saves, replaces and clears the AI settings', async () => {
    await saveAiSettings({ key: 'sk-1', model: 'gpt-4o', provider: 'openai' });
    expect(store.getItem('ai.settings')).toBe(
      '{"provider":"openai","model":"gpt-4o","key":"sk-1"}',
    );
    await saveAiSettings({ provider: 'groq', model: 'llama', key: 'gsk-2' });
    await expect(loadAiSettings()).resolves.toEqual({
      provider: 'groq',
      model: 'llama',
      key: 'gsk-2',
    });
    await clearAiSettings();
    expect(store.getItem('ai.settings')).toBeNull();
    await expect(loadAiSettings()).resolves.toBeNull();
  });

  it('keeps a lesson override under the lesson id alone', () => {
    const drawn: CircuitModel = {
      schemaVersion: 1,
      parts: [{ id: 'led1', kind: 'led' }],
      nets: [],
    };
    saveCircuitOverride('blink', drawn);
    expect(JSON.parse(store.getItem('circuit.override.blink')!)).toEqual(drawn);
    expect(loadCircuitOverride('blink')).toEqual(drawn);
    expect(loadCircuitOverride('fade')).toBeNull();
  });
});

describe('the API key at rest', () => {
  // A protector with a recognisable stored form; anything else is a key stored as plain text.
  const prefixProtector: KeyProtector = {
    protect: (key) => Promise.resolve(`sealed:${[...key].reverse().join('')}`),
    reveal: (stored) =>
      Promise.resolve(stored.startsWith('sealed:') ? [...stored.slice(7)].reverse().join('') : stored),
    forget: () => Promise.resolve(),
  };

  it('is stored only in its protected form and revealed when read', async () => {
    setKeyProtector(prefixProtector);
    await saveAiSettings({ provider: 'openai', model: 'gpt-4o', key: 'sk-secret' });
    expect(store.getItem('ai.settings')).not.toContain('sk-secret');
    await expect(loadAiSettings()).resolves.toEqual({
      provider: 'openai',
      model: 'gpt-4o',
      key: 'sk-secret',
    });
  });

  it('a key stored as plain text is still used', async () => {
    store.setItem('ai.settings', '{"provider":"openai","model":"gpt-4o","key":"sk-plain"}');
    setKeyProtector(prefixProtector);
    await expect(loadAiSettings()).resolves.toMatchObject({ key: 'sk-plain' });
  });

  it('a key that cannot be revealed reads as no settings', async () => {
    store.setItem('ai.settings', '{"provider":"openai","model":"gpt-4o","key":"sealed:x"}');
    const failures = [
      () => Promise.resolve(null),
      () => Promise.resolve(''),
      () => Promise.reject(new Error('locked')),
    ];
    for (const reveal of failures) {
      setKeyProtector({ ...plainKeyProtector, reveal });
      await expect(loadAiSettings()).resolves.toBeNull();
    }
  });

  it('the settings dialog gets the provider and model of usable settings, never the key', async () => {
    setKeyProtector(prefixProtector);
    await saveAiSettings({ provider: 'openai', model: 'gpt-4o', key: 'sk-secret' });
    await expect(loadAiChoice()).resolves.toStrictEqual({ provider: 'openai', model: 'gpt-4o' });
    setKeyProtector({ ...prefixProtector, reveal: () => Promise.resolve(null) });
    await expect(loadAiChoice()).resolves.toBeNull();
  });

  it('the settings dialog reveals a saved key only when no reveal has told whether it is usable', async () => {
    const reveal = vi.fn((stored: string) => prefixProtector.reveal(stored));
    setKeyProtector({ ...prefixProtector, reveal });
    await saveAiSettings({ provider: 'openai', model: 'gpt-4o', key: 'sk-1' });
    await loadAiSettings(); // a turn
    await expect(loadAiChoice()).resolves.toEqual({ provider: 'openai', model: 'gpt-4o' });
    expect(reveal).toHaveBeenCalledOnce();

    await saveAiSettings({ provider: 'openai', model: 'gpt-4o', key: 'sk-2' });
    await expect(loadAiChoice()).resolves.toEqual({ provider: 'openai', model: 'gpt-4o' });
    await expect(loadAiChoice()).resolves.toEqual({ provider: 'openai', model: 'gpt-4o' });
    expect(reveal.mock.calls).toEqual([['sealed:1-ks'], ['sealed:2-ks']]);
  });

  it('a new provider and model keep the stored key as it is stored', async () => {
    expect(() => saveAiChoice({ provider: 'groq', model: 'llama' })).toThrow();
    expect(store.getItem('ai.settings')).toBeNull();
    setKeyProtector(prefixProtector);
    await saveAiSettings({ provider: 'openai', model: 'gpt-4o', key: 'sk-secret' });
    const sealed = (JSON.parse(store.getItem('ai.settings')!) as { key: string }).key;
    const reveal = vi.spyOn(prefixProtector, 'reveal');
    saveAiChoice({ provider: 'groq', model: 'llama' });
    expect(reveal).not.toHaveBeenCalled();
    reveal.mockRestore();
    expect(store.getItem('ai.settings')).toBe(JSON.stringify({ provider: 'groq', model: 'llama', key: sealed }));
  });

  describe('a key kept in clear by an earlier version is protected at start-up', () => {
    const clear = '{"provider":"openai","model":"gpt-4o","key":"sk-plain"}';

    it('is stored again protected and still reads the same', async () => {
      store.setItem('ai.settings', clear);
      setKeyProtector(prefixProtector);
      await protectStoredKey();
      expect(JSON.parse(store.getItem('ai.settings')!)).toEqual({
        provider: 'openai',
        model: 'gpt-4o',
        key: 'sealed:nialp-ks',
      });
      await expect(loadAiSettings()).resolves.toMatchObject({ key: 'sk-plain' });
    });

    it('leaves alone what needs no change', async () => {
      const cases: [string, string | undefined, KeyProtector][] = [
        ['nothing stored', undefined, prefixProtector],
        ['junk', '{"provider":"openai"}', prefixProtector],
        ['a protected key', '{"provider":"openai","model":"gpt-4o","key":"sealed:x"}', prefixProtector],
        ['a protector that keeps keys as given', clear, plainKeyProtector],
      ];
      for (const [name, value, protector] of cases) {
        store.values.clear();
        if (value !== undefined) store.setItem('ai.settings', value);
        setKeyProtector(protector);
        const writes = vi.spyOn(store, 'setItem');
        await protectStoredKey();
        expect(writes, name).not.toHaveBeenCalled();
        writes.mockRestore();
      }
    });

    it('does not overwrite settings saved while the key was being protected', async () => {
      store.setItem('ai.settings', clear);
      let finish!: (sealed: string) => void;
      setKeyProtector({ ...prefixProtector, protect: () => new Promise((done) => (finish = done)) });
      const protecting = protectStoredKey();
      await vi.waitFor(() => expect(finish).toBeDefined());
      const newer = '{"provider":"groq","model":"llama","key":"sealed:wen"}';
      store.setItem('ai.settings', newer);
      finish('sealed:nialp-ks');
      await protecting;
      expect(store.getItem('ai.settings')).toBe(newer);
    });
  });

  it('removing the settings has the protector forget the key first; a refusal keeps them', async () => {
    setKeyProtector(prefixProtector);
    await saveAiSettings({ provider: 'openai', model: 'gpt-4o', key: 'sk-secret' });
    const forget = vi.spyOn(prefixProtector, 'forget');
    await clearAiSettings();
    expect(forget).toHaveBeenCalledOnce();
    expect(forget).toHaveBeenCalledWith({ stored: 'sealed:terces-ks' });
    expect(store.getItem('ai.settings')).toBeNull();

    await saveAiSettings({ provider: 'openai', model: 'gpt-4o', key: 'sk-secret' });
    forget.mockRejectedValueOnce(new Error('the key cannot be removed: no thread'));
    await expect(clearAiSettings()).rejects.toThrow('no thread');
    expect(store.getItem('ai.settings')).not.toBeNull();
  });

  it('earlier keys are forgotten only once the new one is stored', async () => {
    const forget = vi.fn(() => Promise.resolve());
    setKeyProtector({ ...prefixProtector, forget });
    await saveAiSettings({ provider: 'openai', model: 'gpt-4o', key: 'sk-1' });
    expect(forget).toHaveBeenCalledOnce();
    expect(forget).toHaveBeenCalledWith({ keep: 'sealed:1-ks' });

    // The store refuses the new key: the one stored before must still open.
    store.refuseWrites = true;
    await expect(saveAiSettings({ provider: 'openai', model: 'gpt-4o', key: 'sk-2' })).rejects.toThrow();
    expect(forget).toHaveBeenCalledOnce();
  });

  it('nothing is written when protecting fails', async () => {
    setKeyProtector({ ...plainKeyProtector, protect: () => Promise.reject(new Error('locked')) });
    const saving = saveAiSettings({ provider: 'openai', model: 'm', key: 'k' });
    await expect(saving).rejects.toThrow('locked');
    expect(store.getItem('ai.settings')).toBeNull();
  });
});

describe('courses', () => {
  it('tells course records from junk', () => {
    const good = course('a');
    const cases: [unknown, boolean][] = [
      [good, true],
      [{ id: 'a', name: 'A', code: '', circuit: {} }, true], // boardId and createdAt unchecked
      [{ ...good, code: undefined }, false],
      [{ ...good, id: 7 }, false],
      [{ ...good, name: null }, false],
      [{ ...good, circuit: null }, false],
      [{ ...good, circuit: [] }, false],
      [{ ...good, circuit: '{}' }, false],
      [null, false],
      [[good], false],
      ['a', false],
    ];
    for (const [value, expected] of cases) {
      expect(isCourseRecord(value), JSON.stringify(value)).toBe(expected);
    }
  });

  it('a stored list that is not a JSON list reads as empty', () => {
    for (const value of ['not json', '{}', 'null', '"[]"', '']) {
      store.setItem('courses', value);
      expect(listCourses(), value).toEqual([]);
    }
  });

  it('saving over unreadable storage starts a list of that one course', () => {
    store.setItem('courses', 'not json');
    upsertCourse(course('a'));
    expect(storedIds()).toEqual(['a']);
  });

  it('lists only the good elements, and the next write drops the rest', () => {
    const { code: _, ...noCode } = course('broken');
    store.setItem('courses', JSON.stringify([course('good'), noCode, null, 5, [course('x')]]));
    expect(listCourses().map((c) => c.id)).toEqual(['good']);
    expect(findCourse('broken')).toBeNull();
    deleteCourse('good');
    expect(store.getItem('courses')).toBe('[]');
  });

  it('a course saved again moves to the end with its new content', () => {
    upsertCourse(course('a', 'First'));
    upsertCourse(course('b'));
    upsertCourse(course('a', 'Renamed'));
    expect(storedIds()).toEqual(['b', 'a']);
    expect(findCourse('a')?.name).toBe('Renamed');
  });

  it('keeps fields it does not know, and the key order it was given', () => {
    upsertCourse({ ...course('a'), colour: 'blue' });
    expect(Object.keys(listCourses()[0])).toEqual([
      'id',
      'name',
      'boardId',
      'circuit',
      'code',
      'createdAt',
      'colour',
    ]);
  });

  it('removes every course with the id, and only those', () => {
    store.setItem('courses', JSON.stringify([course('a'), course('b'), course('a', 'twin')]));
    expect(findCourse('a')?.name).toBe('a');
    deleteCourse('a');
    expect(storedIds()).toEqual(['b']);
    deleteCourse('missing');
    expect(storedIds()).toEqual(['b']);
  });

  it('makes random version 4 ids in lower case', () => {
    const uuid = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;
    const fromRandomUuid = newCourseId();
    // Outside a secure context the browser has no randomUUID; the ids must look the same.
    const getRandomValues = crypto.getRandomValues.bind(crypto);
    vi.stubGlobal('crypto', { getRandomValues });
    try {
      const fallbackIds = [newCourseId(), newCourseId()];
      for (const id of [fromRandomUuid, ...fallbackIds]) expect(id).toMatch(uuid);
      expect(fallbackIds[0]).not.toBe(fallbackIds[1]);
    } finally {
      vi.unstubAllGlobals();
    }
  });
});

describe('restoreOpenCourse', () => {
  const valid = () => ({ ok: true });
  const invalid = () => ({ ok: false });

  it('gives nothing and changes nothing when no course was open', () => {
    upsertCourse(course('a'));
    expect(restoreOpenCourse(valid)).toBeNull();
    expect(store.getItem('course.open')).toBeNull();
  });

  it('gives the open course when its circuit still validates', () => {
    upsertCourse(course('a'));
    store.setItem('course.open', 'a');
    const seen: unknown[] = [];
    expect(restoreOpenCourse((model) => (seen.push(model), { ok: true }))?.id).toBe('a');
    expect(seen).toEqual([circuit]);
    expect(store.getItem('course.open')).toBe('a');
  });

  it('forgets an open course that is missing, malformed or no longer valid', () => {
    const cases: [string, () => { ok: boolean }][] = [
      ['[]', valid],
      [JSON.stringify([{ ...course('a'), circuit: null }]), valid],
      [JSON.stringify([course('a')]), invalid],
    ];
    for (const [courses, validate] of cases) {
      store.setItem('courses', courses);
      store.setItem('course.open', 'a');
      expect(restoreOpenCourse(validate)).toBeNull();
      expect(store.getItem('course.open')).toBeNull();
    }
  });
});

describe('simple settings', () => {
  it('reads the language as en unless zh is stored exactly', () => {
    const cases: [string | undefined, string][] = [
      [undefined, 'en'],
      ['en', 'en'],
      ['zh', 'zh'],
      ['fr', 'en'],
      ['', 'en'],
      ['ZH', 'en'],
      [' zh', 'en'],
      ['"zh"', 'en'],
    ];
    for (const [stored, expected] of cases) {
      store.values.clear();
      if (stored !== undefined) store.setItem('lang', stored);
      expect(loadLanguage(), String(stored)).toBe(expected);
    }
  });

  it('reads the board id as stored, or mega when absent or empty', () => {
    const cases: [string | undefined, string][] = [
      [undefined, 'mega'],
      ['', 'mega'],
      ['esp32', 'esp32'],
      ['uno', 'uno'], // unchecked here: board lookups fall back to the first board
    ];
    for (const [stored, expected] of cases) {
      store.values.clear();
      if (stored !== undefined) store.setItem('boardId', stored);
      expect(loadBoardId(), String(stored)).toBe(expected);
    }
  });
});

describe('when the store refuses writes (full or switched off)', () => {
  const before = {
    'ai.settings': '{"provider":"openai","model":"gpt-4o","key":"sk-1"}',
    courses: JSON.stringify([course('a')]),
    'course.open': 'gone',
    lang: 'zh',
  };

  function refusingStore() {
    for (const [key, value] of Object.entries(before)) store.setItem(key, value);
    store.refuseWrites = true;
    const refusals: unknown[] = [];
    const stop = onWriteRefused((error) => refusals.push(error));
    return { refusals, stop };
  }

  it('every write is reported once, fails no caller, and damages nothing stored', () => {
    const { refusals, stop } = refusingStore();
    const writes: [string, () => unknown][] = [
      ['saveChildProfile', () => saveChildProfile({ name: 'Mia', age: 9, createdAt: '' })],
      ['upsertCourse', () => upsertCourse(course('b'))],
      ['deleteCourse', () => deleteCourse('a')],
      ['saveCircuitOverride', () => saveCircuitOverride('blink', circuit)],
      ['writeItem', () => expect(writeItem('lang', 'en')).toBe(false)],
      ['removeItem', () => expect(removeItem('course.open')).toBe(false)],
      ['restoreOpenCourse', () => expect(restoreOpenCourse(() => ({ ok: true }))).toBeNull()],
    ];
    for (const [name, write] of writes) {
      const count = refusals.length;
      expect(write, name).not.toThrow();
      expect(refusals.length, name).toBe(count + 1);
      expect(Object.fromEntries(store.values), name).toEqual(before);
    }
    stop();
    saveChildProfile({ name: 'Mia', age: 9, createdAt: '' });
    expect(refusals).toHaveLength(writes.length);
  });

  it('the AI settings fail loudly, so the dialog does not say they were saved', async () => {
    refusingStore();
    await expect(saveAiSettings({ provider: 'groq', model: 'llama', key: 'k' })).rejects.toThrow(
      'The store refused to write ai.settings.',
    );
    expect(() => saveAiChoice({ provider: 'groq', model: 'llama' })).toThrow();
    await expect(clearAiSettings()).rejects.toThrow();
    expect(store.getItem('ai.settings')).toBe(before['ai.settings']);
  });
});
