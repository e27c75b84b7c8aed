// The records kept in the store and the checks a stored value must pass to be read at all.
// Stored values are outside input: anything may be there, so every check takes `unknown`.
import type { CircuitModel } from '../core';

/** The child as the tutor recorded them. Only `name` is checked when read. */
export interface ChildProfile {
  name: string;
  age: number;
  /** ISO 8601 UTC with milliseconds. */
  createdAt: string;
}

/** The learner's own AI provider; absent means the relay's built-in AI. */
export interface AiSettings {
  /** An id of `aiProviders`, sent as it is. */
  provider: string;
  model: string;
  /** A secret: it leaves the store only for the relay request and the settings dialog. */
  key: string;
}

/** A saved course. `boardId` and `createdAt` are not checked when read. */
export interface Course {
  /** A random version 4 UUID, lower case. */
  id: string;
  name: string;
  boardId: string;
  circuit: CircuitModel;
  code: string;
  /** When the course was first saved, ISO 8601 UTC with milliseconds. */
  createdAt: string;
  [extra: string]: unknown;
}

type JsonObject = Record<string, unknown>;

export function isJsonObject(value: unknown): value is JsonObject {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function isNonEmptyText(value: unknown): value is string {
  return typeof value === 'string' && value !== '';
}

export function isChildProfile(value: unknown): value is ChildProfile {
  return isJsonObject(value) && typeof value.name === 'string';
}

export function isAiSettings(value: unknown): value is AiSettings {
  return (
    isJsonObject(value) &&
    isNonEmptyText(value.provider) &&
    isNonEmptyText(value.model) &&
    isNonEmptyText(value.key)
  );
}

/** A lesson's stored circuit counts when it claims the model's version; drawing checks the rest. */
export function isCircuitOverride(value: unknown): value is CircuitModel {
  return isJsonObject(value) && value.schemaVersion === 1;
}

export function isCourseRecord(value: unknown): value is Course {
  return (
    isJsonObject(value) &&
    typeof value.id === 'string' &&
    typeof value.name === 'string' &&
    typeof value.code === 'string' &&
    isJsonObject(value.circuit)
  );
}

/** A fresh course id: a random version 4 UUID in its 36-character lower-case form. */
export function newCourseId(): string {
  if (typeof crypto.randomUUID === 'function') return crypto.randomUUID();
  // randomUUID exists only in secure contexts; the same UUID from raw random bytes elsewhere.
  const bytes = crypto.getRandomValues(new Uint8Array(16));
  bytes[6] = (bytes[6] & 0x0f) | 0x40;
  bytes[8] = (bytes[8] & 0x3f) | 0x80;
  const hex = Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
  return [hex.slice(0, 8), hex.slice(8, 12), hex.slice(12, 16), hex.slice(16, 20), hex.slice(20)].join('-');
}
