/**
 * The text of a failure: an Error's own message, a thrown text as it is (host commands fail with
 * plain text), anything else in its JSON form, or its text form when it has none.
 */
export function errorMessage(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (typeof error === 'string') return error;
  try {
    return JSON.stringify(error) ?? String(error);
  } catch {
    return String(error); // a cycle or a BigInt has no JSON form
  }
}
