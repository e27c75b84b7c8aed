// The learner store: everything the application remembers between runs, read and written through
// the installed StoragePort. Nothing is cached, so the latest write is what the next read sees.
// Reads are tolerant: a missing, unparsable or malformed value counts as absent and never throws.
import { type CircuitModel, core, type Lang } from '../core';
import { circuitOverrideKey, storageKeys } from './keys';
import { type KeyProtector, keyProtector } from './key-protection';
import {
  type AiSettings,
  type ChildProfile,
  type Course,
  isAiSettings,
  isChildProfile,
  isCircuitOverride,
  isCourseRecord,
} from './records';
import { storage } from './storage-port';
import { removeItem, WriteRefusedError, writeItem } from './writes';

// A port that fails to read counts as an absent value; a port that is not installed is a bug and
// still fails loudly.
function readText(key: string): string | null {
  const port = storage();
  try {
    const text = port.getItem(key);
    return typeof text === 'string' ? text : null;
  } catch {
    return null;
  }
}

/** The parsed value, or undefined when it is absent, empty or not JSON. */
function readJson(key: string): unknown {
  const text = readText(key);
  if (!text) return undefined;
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
}

/** False when the store refused the write; the refusal has been reported. */
function writeJson(key: string, value: unknown): boolean {
  return writeItem(key, JSON.stringify(value));
}

export function loadChildProfile(): ChildProfile | null {
  const stored = readJson(storageKeys.childProfile);
  return isChildProfile(stored) ? stored : null;
}

export function saveChildProfile(profile: ChildProfile): void {
  const { name, age, createdAt } = profile;
  writeJson(storageKeys.childProfile, { name, age, createdAt });
}

/** The learner's own provider, model and key, or null (the built-in AI) when any is missing. */
export async function loadAiSettings(): Promise<AiSettings | null> {
  const stored = readJson(storageKeys.aiSettings);
  if (!isAiSettings(stored)) return null;
  const key = await revealKey(stored.key);
  return key ? { provider: stored.provider, model: stored.model, key } : null;
}

// The last stored key form revealed, the protector that revealed it and whether that gave a key:
// the settings dialog asks only whether a usable key is saved, and a key that start-up or a turn
// revealed already is not revealed again for that.
let lastReveal: { protector: KeyProtector; stored: string; usable: boolean } | null = null;

async function revealKey(stored: string): Promise<string | null> {
  const protector = keyProtector();
  let key: string | null;
  try {
    key = await protector.reveal(stored);
  } catch {
    key = null;
  }
  lastReveal = { protector, stored, usable: Boolean(key) };
  return key;
}

async function keyIsUsable(stored: string): Promise<boolean> {
  const known = lastReveal;
  if (known?.protector === keyProtector() && known.stored === stored) return known.usable;
  return Boolean(await revealKey(stored));
}

/** What the settings dialog shows: the stored provider and model of settings whose key is usable. */
export type AiChoice = Omit<AiSettings, 'key'>;

/** The stored provider and model when a usable key is stored with them; the key itself stays out. */
export async function loadAiChoice(): Promise<AiChoice | null> {
  const stored = readJson(storageKeys.aiSettings);
  if (!isAiSettings(stored) || !(await keyIsUsable(stored.key))) return null;
  return { provider: stored.provider, model: stored.model };
}

/** Stores the settings with the key in its protected form; fails when nothing could be stored. */
export async function saveAiSettings(settings: AiSettings): Promise<void> {
  const key = await keyProtector().protect(settings.key);
  writeAiSettings(settings.provider, settings.model, key);
  // Earlier keys go only now that the new one is stored (a refused write keeps the stored key
  // usable); one that cannot go now goes with the next save or removal.
  await keyProtector()
    .forget({ keep: key })
    .catch(() => {});
}

/**
 * Changes the provider and model of the stored settings, keeping the key as it is stored (it is
 * not revealed); fails when no settings are stored.
 */
export function saveAiChoice(choice: AiChoice): void {
  const stored = readJson(storageKeys.aiSettings);
  if (!isAiSettings(stored)) throw new Error('No AI settings are stored.');
  writeAiSettings(choice.provider, choice.model, stored.key);
}

function writeAiSettings(provider: string, model: string, storedKey: string): void {
  if (!writeJson(storageKeys.aiSettings, { provider, model, key: storedKey })) {
    throw new WriteRefusedError(storageKeys.aiSettings);
  }
}

/**
 * Removes the stored settings (the built-in AI is used) and the key the protector keeps for them;
 * fails, with the settings kept, when the protector or the store refused.
 */
export async function clearAiSettings(): Promise<void> {
  const stored = readJson(storageKeys.aiSettings);
  await keyProtector().forget(isAiSettings(stored) ? { stored: stored.key } : {});
  if (!removeItem(storageKeys.aiSettings)) throw new WriteRefusedError(storageKeys.aiSettings);
}

/**
 * Settings stored by a version that kept the key in clear are stored again with the key protected
 * (at start-up, so nobody has to enter the key again). A key the protector reveals as the stored
 * text itself is one kept in clear.
 */
export async function protectStoredKey(): Promise<void> {
  const before = readText(storageKeys.aiSettings);
  const stored = readJson(storageKeys.aiSettings);
  if (!isAiSettings(stored) || (await revealKey(stored.key)) !== stored.key) return;
  const key = await keyProtector().protect(stored.key);
  // Settings saved meanwhile (the dialog) are newer than these; a protector that keeps keys as
  // given has nothing to change.
  if (key === stored.key || readText(storageKeys.aiSettings) !== before) return;
  writeJson(storageKeys.aiSettings, { provider: stored.provider, model: stored.model, key });
}

/** The saved courses in stored order (the latest written last); malformed ones are skipped. */
export function listCourses(): Course[] {
  const stored = readJson(storageKeys.courses);
  return Array.isArray(stored) ? stored.filter(isCourseRecord) : [];
}

export function findCourse(id: string): Course | null {
  return listCourses().find((course) => course.id === id) ?? null;
}

/** Writes the course at the end of the list, in place of any course with its id. */
export function upsertCourse(course: Course): void {
  const others = listCourses().filter((stored) => stored.id !== course.id);
  writeJson(storageKeys.courses, [...others, course]);
}

export function deleteCourse(id: string): void {
  writeJson(storageKeys.courses, listCourses().filter((course) => course.id !== id));
}

export function loadCircuitOverride(lessonId: string): CircuitModel | null {
  const stored = readJson(circuitOverrideKey(lessonId));
  return isCircuitOverride(stored) ? stored : null;
}

export function saveCircuitOverride(lessonId: string, model: CircuitModel): void {
  writeJson(circuitOverrideKey(lessonId), model);
}

/**
 * The course that was open when the application last ran, if it still exists and its circuit still
 * validates; otherwise the open mark is removed and the application starts on the first lesson.
 */
export function restoreOpenCourse(
  validate: (model: unknown) => { ok: boolean } = (model) => core().validateCircuit(model),
): Course | null {
  const id = readText(storageKeys.courseOpen);
  if (id === null) return null;
  const course = findCourse(id);
  if (course && validate(course.circuit).ok) return course;
  removeItem(storageKeys.courseOpen);
  return null;
}

export function loadLanguage(): Lang {
  const lang = readText(storageKeys.lang);
  return lang === 'en' || lang === 'zh' ? lang : 'en';
}

/** The stored board id, unchecked (an unknown id falls back where boards are looked up). */
export function loadBoardId(): string {
  return readText(storageKeys.boardId) || 'mega';
}
