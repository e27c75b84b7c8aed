import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { TimeoutError, withTimeout } from './time-limit';

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

describe('withTimeout', () => {
  it('fails with a TimeoutError whose message is the tag once the time has passed', async () => {
    let settled = false;
    const outcome = withTimeout(new Promise(() => {}), 1000, 'ui-timeout').catch((error: unknown) => {
      settled = true;
      return error;
    });
    await vi.advanceTimersByTimeAsync(999);
    expect(settled).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    const error = await outcome;
    expect(error).toBeInstanceOf(TimeoutError);
    expect(error).toMatchObject({ message: 'ui-timeout' });
  });

  it.each([
    ['result', () => Promise.resolve('log'), { value: 'log' }],
    ['failure', () => Promise.reject(new Error('Compile failed')), { error: new Error('Compile failed') }],
  ])('settles with the operation’s %s when it comes first, and stops its timer', async (_, operation, expected) => {
    const outcome = await withTimeout(operation(), 1000, 'ui-timeout').then(
      (value) => ({ value }),
      (error: unknown) => ({ error }),
    );
    expect(outcome).toEqual(expected);
    expect(vi.getTimerCount()).toBe(0);
  });
});
