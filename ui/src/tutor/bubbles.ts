// The visible chat: its bubbles and the opening bubbles of a fresh chat.
import type { BoardProfile, Lang, Lesson } from '../core';
import type { ChildProfile } from '../store';
import { uiStrings } from '../strings';

export interface ChatBubble {
  role: 'ai' | 'user' | 'system';
  text: string;
  /** Set only on the tutor's reply text: shown as Markdown, may offer "Use this code". */
  md?: boolean;
}

/** The "Lesson n: …" line of a lesson, numbered from 1. */
export function lessonLine(lang: Lang, lessons: readonly Lesson[], index: number): ChatBubble {
  const lesson = lessons[index] ?? lessons[0];
  const number = lessons[index] ? index + 1 : 1;
  return {
    role: 'ai',
    text: uiStrings[lang].lessonMsg(number, lesson.title[lang], lesson.stars, lesson.intro[lang]),
  };
}

/** Onboarding without a profile; otherwise the welcome and the line of the given lesson. */
export function welcomeBubbles(
  lang: Lang,
  board: BoardProfile,
  lessons: readonly Lesson[],
  lessonIdx: number,
  profile: ChildProfile | null,
): ChatBubble[] {
  const strings = uiStrings[lang];
  if (!profile) return strings.onboarding.map((text) => ({ role: 'ai', text }));
  return [
    ...strings.welcome(profile.name, board.name).map((text): ChatBubble => ({ role: 'ai', text })),
    lessonLine(lang, lessons, lessonIdx),
  ];
}
