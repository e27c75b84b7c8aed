// The learner store: everything the application remembers between runs, read and written through
// the installed StoragePort. Nothing is cached, so the latest write is what the next read sees.
// Reads are tolerant: a missing, unparsable or malformed value counts as absent and never throws.
import { type CircuitModel, core, type Lang } from '../core';
import { circuitOverrideKey, storageKeys } from './keys';
import { keyProtector } from './key-protection';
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

function writeJson(key: string, value: unknown): void {
  storage().setItem(key, JSON.stringify(value));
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
  let key: string | null;
  try {
    key = await keyProtector().reveal(stored.key);
  } catch {
    key = null;
  }
  return key ? { provider: stored.provider, model: stored.model, key } : null;
}

export async function saveAiSettings(settings: AiSettings): Promise<void> {
  const key = await keyProtector().protect(settings.key);
  writeJson(storageKeys.aiSettings, { provider: settings.provider, model: settings.model, key });
}

export function clearAiSettings(): void {
  storage().removeItem(storageKeys.aiSettings);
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
  storage().removeItem(storageKeys.courseOpen);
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
