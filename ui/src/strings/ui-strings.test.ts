import { describe, expect, it } from 'vitest';
import { en, runHint, type UiStrings, uiStrings, zh } from './index';

// Every text an entry can produce, with sample values for the inserted parts.
function textsOf(entry: unknown): string[] {
  if (typeof entry === 'string') return [entry];
  if (typeof entry === 'function') {
    return textsOf((entry as (...values: string[]) => unknown)('Mia', 'Mega', 'x', 'y'));
  }
  if (Array.isArray(entry)) return entry.flatMap(textsOf);
  if (entry && typeof entry === 'object') return Object.values(entry).flatMap(textsOf);
  return [String(entry)];
}

// The entry's kind: a fixed text, a function of how many values, or a list of how many items.
function shapeOf(entry: unknown): string {
  if (typeof entry === 'function') return `function/${entry.length}`;
  if (Array.isArray(entry)) return `list/${entry.length}`;
  return typeof entry;
}

describe('the two catalogues', () => {
  it('have the same keys with entries of the same kind', () => {
    expect(Object.keys(zh).sort()).toEqual(Object.keys(en).sort());
    for (const key of Object.keys(en) as (keyof UiStrings)[]) {
      expect(shapeOf(zh[key]), key).toBe(shapeOf(en[key]));
    }
    expect(uiStrings).toEqual({ en, zh });
  });

  it('hold no empty text', () => {
    for (const [lang, strings] of Object.entries(uiStrings)) {
      for (const [key, entry] of Object.entries(strings)) {
        for (const text of textsOf(entry)) expect(text.trim(), `${lang}.${key}`).not.toBe('');
      }
    }
  });
});

describe('texts', () => {
  // Exact texts where punctuation, spacing or emoji are easy to get wrong.
  const fixed: [keyof UiStrings, string, string][] = [
    ['setApiKey', 'API key', 'API key'],
    ['thinking', '…', '…'],
    ['run', '▶ Run', '▶ 运行'],
    ['portAutoTag', '← using this', '← 默认用这个'],
    ['applyCode', '↘ Use this code', '↘ 用这段代码'],
    ['whatWrong', 'What went wrong?', '哪里出错了?'],
    ['load', '📂 Load', '📂 打开'],
    [
      'webPreviewMsg',
      "(You can't flash in the web preview; in the desktop app, ▶ Run really uploads to the board.)",
      '（网页预览里不能烧录;桌面 App 里点 ▶ 才会真正上传到板子。）',
    ],
    [
      'setHint',
      'Leave the key empty to use the built-in AI (for testing).',
      'key 留空就用内置 AI(测试用)。',
    ],
    ['copyFailed', "⚠️ Couldn't copy to the clipboard.", '⚠️ 复制到剪贴板失败。'],
  ];

  it.each(fixed)('%s', (key, english, chinese) => {
    expect(en[key]).toBe(english);
    expect(zh[key]).toBe(chinese);
  });

  it('show the copy button texts after their marks', () => {
    expect([`📋 ${en.copy}`, `📋 ${zh.copy}`]).toEqual(['📋 Copy', '📋 复制']);
    expect([`✓ ${en.copied}`, `✓ ${zh.copied}`]).toEqual(['✓ Copied', '✓ 已复制']);
  });

  it('insert values exactly where marked, with nothing added', () => {
    const cases: [string, string][] = [
      [en.sub('Mia'), 'for Mia ·'],
      [zh.sub('Mia'), '给 Mia ·'],
      [en.lessonMsg(2, 'Fade', '⭐⭐', 'Dim the LED.'), 'Lesson 2: “Fade” ⭐⭐ — Dim the LED.'],
      [zh.lessonMsg(2, '呼吸灯', '⭐⭐', '让灯慢慢变亮。'), '第 2 课:「呼吸灯」⭐⭐ —— 让灯慢慢变亮。'],
      [en.welcomeNamed('Mia'), 'Nice to meet you, Mia! 🎉 Let\'s start.'],
      [zh.welcomeNamed('小明'), '认识你啦,小明!🎉 我们开始吧。'],
      [en.courseSaved('Disco'), '💾 Saved as “Disco” — find it under 📂 Load.'],
      [zh.courseLoaded('迪斯科'), '📂 已打开「迪斯科」。'],
      [en.updateAvailable('1.2.0'), '🎉 A new version (v1.2.0) is ready!'],
      [zh.aiError('HTTP 502'), '我刚才连不上大脑(HTTP 502)。检查一下 ⚙ 里的 API key。'],
      [en.portPicked('COM3'), 'Got it — I\'ll use COM3.'],
      [zh.portFound('/dev/ttyUSB0'), '✅ 找到板子了:/dev/ttyUSB0。'],
      [en.updateCheckFailed('offline'), "Couldn't check for updates (offline)."],
      [zh.updateFailed('bad signature'), '更新失败(bad signature)。可以先继续用这个版本。'],
    ];
    for (const [actual, expected] of cases) expect(actual).toBe(expected);
  });

  it('greet with three texts naming the child and the board', () => {
    expect(en.welcome('Mia', 'Arduino Mega 2560')).toEqual([
      "Hi Mia! 👋 I'm your Arduino helper.",
      "We'll use your Arduino Mega 2560 and turn code into lights and circuits that react — one step at a time.",
      "Top-right is the circuit to wire up; bottom-right is the code. When you're ready, hit ▶ Run and I'll compile it and flash it to your board.",
    ]);
    const chinese = zh.welcome('小明', 'ESP32 Dev Module');
    expect(chinese[0]).toBe('嗨 小明！👋 我是你的 Arduino 小助手。');
    expect(chinese[1]).toBe('我们用你的 ESP32 Dev Module,一步一步把代码变成会发光、会反应的电路。');
    expect(zh.onboarding[0]).toBe('嗨!👋 我是你的 Arduino 小助手 —— 我们一起用电路和代码做好玩的东西!');
  });

  it('leave out an empty version when nothing newer was found', () => {
    expect(en.updateNone('0.3.2')).toBe("✅ You're on the latest version (0.3.2).");
    expect(en.updateNone('')).toBe("✅ You're on the latest version.");
    expect(zh.updateNone('0.3.2')).toBe('✅ 已经是最新版了(0.3.2)。');
    expect(zh.updateNone('')).toBe('✅ 已经是最新版了。');
  });

  it('put the error text after a blank line in the explain-error prompt', () => {
    const error = "sketch.ino:3: error: expected ';'";
    expect(en.explainErr(error)).toBe(
      "I tried to compile my Arduino sketch and got this error. Explain in simple words for an 11-year-old what's wrong and how to fix it:\n\n" +
        error,
    );
    expect(zh.explainErr(error).split('\n')).toEqual([
      '我编译这段 Arduino 代码时报了下面的错。请用 11 岁小朋友能懂的简单话,解释哪里错了、怎么改:',
      '',
      error,
    ]);
  });

  it('show the web-preview console text as two lines', () => {
    expect(en.webPreview.split('\n')).toEqual([
      '⚠️ Web preview: compiling and flashing only work in the desktop app.',
      'Open the desktop app, then ▶ Run will really compile and upload to the board.',
    ]);
    expect(zh.webPreview.split('\n')).toHaveLength(2);
  });

  it('offer the five quick actions in order, with the same icons in both languages', () => {
    const icons = ['💡', '🎯', '🐛', '✨', '💾'];
    expect(en.quickActions.map((a) => a.icon)).toEqual(icons);
    expect(zh.quickActions.map((a) => a.icon)).toEqual(icons);
    expect(en.quickActions[2]).toEqual({
      icon: '🐛',
      label: "It's broken",
      prompt: "It's not working the way I expected. Help me figure out why.",
    });
    expect(zh.quickActions[4]).toEqual({
      icon: '💾',
      label: '存下来',
      prompt: '把我做的东西另存成一个新课程,起个好玩的名字。',
    });
  });
});

describe('runHint', () => {
  it('moves on every 15 seconds and stays on the last hint', () => {
    const cases: [number, number][] = [
      [0, 0],
      [14.9, 0],
      [15, 1],
      [29, 1],
      [30, 2],
      [45, 3],
      [600, 3],
    ];
    for (const [seconds, index] of cases) {
      expect(runHint(en, seconds), String(seconds)).toBe(en.runHints[index]);
    }
    expect(runHint(zh, 50)).toBe('有点慢 —— USB 线插好了吗?端口选对了吗?');
  });
});
