import { describe, expect, it } from 'vitest';
import { errorMessage } from './error-message';

describe('errorMessage', () => {
  const cycle: Record<string, unknown> = {};
  cycle.self = cycle;
  it.each([
    ['an Error', new Error('boom'), 'boom'],
    ['a thrown text', 'Compile failed', 'Compile failed'],
    ['an object', { code: 7 }, '{"code":7}'],
    ['a cycle', cycle, '[object Object]'],
    ['a BigInt', 7n, '7'],
    ['undefined', undefined, 'undefined'],
  ])('%s', (_, failure, text) => {
    expect(errorMessage(failure)).toBe(text);
  });
});
