import { describe, expect, it } from 'vitest';
import { plotData, readingsOf } from './plot-readings';
import { SerialFeed } from './serial-feed';

describe('readingsOf', () => {
  it.each([
    ['512', [[{ place: 1 }, 512]]],
    ['12 34', [[{ place: 1 }, 12], [{ place: 2 }, 34]]],
    ['light:512,dark:3', [[{ label: 'light' }, 512], [{ label: 'dark' }, 3]]],
    ['Light level: 512  Temp = -2.5e1', [[{ label: 'Light level' }, 512], [{ label: 'Temp' }, -25]]],
    ['x:1\ty:.5;7', [[{ label: 'x' }, 1], [{ label: 'y' }, 0.5], [{ place: 1 }, 7]]],
    ['温度:23 亮度：512', [[{ label: '温度' }, 23], [{ label: '亮度' }, 512]]],
    ['A0 pin, v1.2.3, 0x1F, 3rd, 光5', []],
    ['Hello!', []],
  ])('%j', (line, readings) => {
    expect(readingsOf(line).map(({ key, value }) => [key, value])).toEqual(readings);
  });
});

describe('plotData', () => {
  it('gives each series a column over the lines that have numbers, null where a line had none of it', () => {
    const feed = new SerialFeed();
    feed.opened('/dev/ttyACM0', 9600);
    feed.linesArrived(['light:10', 'starting…', 'light:12,dark:1', '5']);
    expect(plotData(feed.shown)).toEqual({
      series: [{ label: 'light' }, { label: 'dark' }, { place: 1 }],
      x: [1, 3, 4],
      columns: [
        [10, 12, null],
        [null, 1, null],
        [null, null, 5],
      ],
    });
  });
});
