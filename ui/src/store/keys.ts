// The storage keys the application's own code uses, and nothing else.
export const storageKeys = {
  childProfile: 'child.profile',
  aiSettings: 'ai.settings',
  courses: 'courses',
  courseOpen: 'course.open',
  boardId: 'boardId',
  lang: 'lang',
} as const;

/** The key of the circuit the tutor drew for a built-in lesson (on every board). */
export function circuitOverrideKey(lessonId: string): string {
  return `circuit.override.${lessonId}`;
}
