/**
 * Settles with `operation`'s result or failure when it comes first; when `ms` pass first, fails
 * with an error whose message is exactly `tag`. The operation is not cancelled (the host cannot
 * be told to stop), only no longer listened to.
 */
export function withTimeout<T>(operation: Promise<T>, ms: number, tag: string): Promise<T> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const timeout = new Promise<never>((_, reject) => {
    timer = setTimeout(() => reject(new Error(tag)), ms);
  });
  return Promise.race([operation, timeout]).finally(() => clearTimeout(timer));
}
