import { describe, expect, it } from 'vitest';
import { sketchFileName } from './sketch-file';

describe('sketchFileName', () => {
  it.each([
    ['Make the light blink', 'Make the light blink.ino'],
    ['Blink: v2/3', 'Blink_ v2_3.ino'],
    ['a<>b', 'a_b.ino'],
    ['My: robot?', 'My_ robot_.ino'],
    ['\\/:*?"<>|', '_.ino'],
    ['  spaced  ', 'spaced.ino'],
    ['   ', 'sketch.ino'],
    ['', 'sketch.ino'],
    ['让灯闪烁', '让灯闪烁.ino'],
  ])('%j gives %j', (title, fileName) => {
    expect(sketchFileName(title)).toBe(fileName);
  });
});
