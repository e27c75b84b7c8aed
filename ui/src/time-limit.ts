// The page's one way to tell that something ran out of time: a `TimeoutError`, whoever gave up
// (the screen waiting on a run or a turn, or the relay client on its request).

/** A failure because an operation ran out of time; its message says which. */
export class TimeoutError extends Error {
  override readonly name = 'TimeoutError';
}

/**
 * Settles with `operation`'s result or failure when it comes first; when `ms` pass first, fails
 * with a `TimeoutError` whose message is exactly `tag`. The operation is not cancelled (the host
 * cannot be told to stop), only no longer listened to.
 */
export function withTimeout<T>(operation: Promise<T>, ms: number, tag: string): Promise<T> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const timeout = new Promise<never>((_, reject) => {
    timer = setTimeout(() => reject(new TimeoutError(tag)), ms);
  });
  return Promise.race([operation, timeout]).finally(() => clearTimeout(timer));
}
