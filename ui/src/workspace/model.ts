// The Workspace's state and its operations. One instance lives for the life of the page; the
// screen renders its snapshots, and the tutor, run and update flows act through its operations.
// State is always readable at its latest value (`state`), also from work started earlier.
import type { BoardProfile, CircuitModel, Core, Help, Hint, Lang, Lesson, SimulatedPart, TutorAction } from '../core';
import type { PortInfo } from '../ports/toolchain';
import type { BoardSimulation } from '../run/board-simulation';
import { SerialFeed } from '../serial/serial-feed';
import type { UpdateOffer } from '../ports/updater';
import {
  type ChildProfile,
  type Course,
  loadBoardId,
  loadChildProfile,
  loadCircuitOverride,
  loadLanguage,
  removeItem,
  restoreOpenCourse,
  storageKeys,
  upsertCourse,
  writeItem,
} from '../store';
import { uiStrings } from '../strings';
import { type ChatBubble, lessonLine, welcomeBubbles } from '../tutor/bubbles';

/** The views under ▶ Run: the run's text, the board's serial lines, its numbers drawn. */
export type OutputView = 'console' | 'serial' | 'plot';

export interface WorkspaceState {
  lang: Lang;
  boardId: string;
  childProfile: ChildProfile | null;
  lessonIdx: number;
  currentCourse: Course | null;
  circuit: CircuitModel | null;
  circuitView: 'schematic' | 'breadboard';
  tab: 'circuit' | 'code';
  code: string;
  chatBubbles: readonly ChatBubble[];
  ports: readonly PortInfo[];
  selectedPort: string;
  awaitingPortChoice: boolean;
  runInProgress: boolean;
  consoleText: string;
  /** The offline explanation of the console's run text; empty when it has none. */
  consoleHelp: string;
  /** Whether the offline checks have loaded (until then every hint list is empty). */
  helpLoaded: boolean;
  /** Which view the space under ▶ Run shows. */
  outputView: OutputView;
  /** Whether the board has been listened to this session (the Serial and Plot views are there). */
  serialShown: boolean;
  /** The simulated board while it runs (the picture shows it), else null. */
  simulation: BoardSimulation | null;
  elapsedSeconds: number;
  updateOffer: UpdateOffer | null;
  updateInProgress: boolean;
  /** A run or clearCode action of the tutor waiting in the confirmation bar. */
  pendingConfirm: TutorAction | null;
  settingsOpen: boolean;
  loadOpen: boolean;
  copiedShown: boolean;
  inputText: string;
  thinkingShown: boolean;
  tutorBusy: boolean;
  pendingGreeting: string | null;
}

/**
 * What the tutor, run and update flows provide. Until a flow is installed its controls do
 * nothing; the workspace already calls them at the right moments.
 */
export interface WorkspaceFlows {
  /** The chat input box was submitted (a port number or a tutor turn). */
  submitChatInput(): void;
  /** One tutor turn: `prompt` goes to the model, `shownText` is the child's bubble (may be empty). */
  sendTurn(prompt: string, shownText: string): void;
  /** Asks the tutor to greet the lesson or course just picked in the Load dialog. */
  sendOpenGreeting(title: string): void;
  /** Forgets the tutor's model history (the chat was reset). */
  clearTutorHistory(): void;
  answerConfirmation(yes: boolean): void;
  runCurrentSketch(): void;
  /** Stops the simulated board (its Stop button). */
  stopSimulation(): void;
  refreshPorts(remindIfNone: boolean): void;
  checkForUpdates(manual: boolean): void;
  applyUpdate(): void;
}

const idleFlows: WorkspaceFlows = {
  submitChatInput() {},
  sendTurn() {},
  sendOpenGreeting() {},
  clearTutorHistory() {},
  answerConfirmation() {},
  runCurrentSketch() {},
  stopSimulation() {},
  refreshPorts() {},
  checkForUpdates() {},
  applyUpdate() {},
};

/** Pause after the last code edit before an open course is written. */
export const COURSE_SAVE_DELAY_MS = 700;

export class WorkspaceModel {
  flows: WorkspaceFlows = idleFlows;
  /** What the board sends over its serial line, for the Serial and Plot views and the tutor. */
  readonly serial = new SerialFeed();
  private current: WorkspaceState;
  private readonly listeners = new Set<() => void>();
  private saveTimer: ReturnType<typeof setTimeout> | null = null;
  private writeRefusalTold = false;
  private pinHintsMemo: { key: readonly unknown[]; hints: readonly Hint[] } | null = null;
  private safetyHintsMemo: { key: readonly unknown[]; hints: readonly Hint[] } | null = null;
  private simulatedPartsMemo: { key: readonly unknown[]; parts: readonly SimulatedPart[] } | null = null;
  private loadedHelp: Help | null = null;
  /** The offline checks, once their module has loaded. */
  readonly help: Promise<Help>;

  /**
   * `help` is the offline checks, or (the page's start) a promise of them that resolves once they
   * have loaded: the page loads them after it has drawn, and goes on with `noHelp` should they fail.
   */
  constructor(
    readonly core: Core,
    help: Help | Promise<Help>,
  ) {
    const lang = loadLanguage();
    const restored = restoreOpenCourse((model) => core.validateCircuit(model));
    const boardId =
      restored && core.boardProfiles.some((b) => b.id === restored.boardId)
        ? restored.boardId
        : loadBoardId();
    const childProfile = loadChildProfile();
    const lessons = core.lessonsForBoard(boardId);
    const lesson = lessons[0];
    const chatBubbles = welcomeBubbles(lang, core.boardById(boardId), lessons, 0, childProfile);
    if (restored) chatBubbles.push(system(uiStrings[lang].courseLoaded(restored.name)));
    this.current = {
      lang,
      boardId,
      childProfile,
      lessonIdx: 0,
      currentCourse: restored,
      circuit: restored ? restored.circuit : lessonCircuit(lesson),
      circuitView: 'schematic',
      tab: 'circuit',
      code: restored ? restored.code : lesson.code[lang],
      chatBubbles,
      ports: [],
      selectedPort: '',
      awaitingPortChoice: false,
      runInProgress: false,
      consoleText: '',
      consoleHelp: '',
      helpLoaded: !(help instanceof Promise),
      outputView: 'console',
      serialShown: false,
      simulation: null,
      elapsedSeconds: 0,
      updateOffer: null,
      updateInProgress: false,
      pendingConfirm: null,
      settingsOpen: false,
      loadOpen: false,
      copiedShown: false,
      inputText: '',
      thinkingShown: false,
      tutorBusy: false,
      pendingGreeting: null,
    };
    if (help instanceof Promise) {
      this.help = help.then((loaded) => {
        this.loadedHelp = loaded;
        this.set({ helpLoaded: true });
        return loaded;
      });
    } else {
      this.loadedHelp = help;
      this.help = Promise.resolve(help);
    }
  }

  /** Hands controls over to a flow's operations; each flow installs its own at start-up. */
  installFlows(flows: Partial<WorkspaceFlows>): void {
    this.flows = { ...this.flows, ...flows };
  }

  get state(): WorkspaceState {
    return this.current;
  }

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  /**
   * Replaces fields and tells the screen; every change of `code` goes through here. A new console
   * text without its own explanation drops the old one.
   */
  set(patch: Partial<WorkspaceState>): void {
    const before = this.current;
    this.current = { ...before, ...patch };
    if ('consoleText' in patch && !('consoleHelp' in patch)) this.current.consoleHelp = '';
    if (this.current.code !== before.code || this.current.currentCourse !== before.currentCourse) {
      this.scheduleCourseSave();
    }
    this.greetWhenIdle();
    for (const listener of this.listeners) listener();
  }

  // Derived values.

  get board(): BoardProfile {
    return this.core.boardById(this.current.boardId);
  }

  get lessons(): readonly Lesson[] {
    return this.core.lessonsForBoard(this.current.boardId);
  }

  get lesson(): Lesson {
    const lessons = this.lessons;
    return lessons[this.current.lessonIdx] ?? lessons[0];
  }

  /** What both panels are titled with: the open course's name, else the lesson's title. */
  get panelTitle(): string {
    return this.current.currentCourse?.name ?? this.lesson.title[this.current.lang];
  }

  get strings() {
    return uiStrings[this.current.lang];
  }

  /** The circuit the panels show: the workspace's own, else the lesson's. */
  get shownCircuit(): CircuitModel {
    return this.current.circuit ?? this.lesson.circuitModel;
  }

  /** What does not fit between the code's pins and the circuit (worked out again only on change). */
  get pinHints(): readonly Hint[] {
    const { code, boardId, lang } = this.current;
    const circuit = this.shownCircuit;
    const help = this.loadedHelp;
    const key = [help, code, circuit, boardId, lang] as const;
    if (!sameKey(this.pinHintsMemo?.key, key)) {
      this.pinHintsMemo = { key, hints: help?.checkSketchPins(code, circuit, boardId, lang) ?? [] };
    }
    return this.pinHintsMemo!.hints;
  }

  /** The circuit's safety hints (worked out again only on change). */
  get safetyHints(): readonly Hint[] {
    const { boardId, lang } = this.current;
    const circuit = this.shownCircuit;
    const help = this.loadedHelp;
    const key = [help, circuit, boardId, lang] as const;
    if (!sameKey(this.safetyHintsMemo?.key, key)) {
      this.safetyHintsMemo = { key, hints: help?.circuitSafetyHints(circuit, boardId, lang) ?? [] };
    }
    return this.safetyHintsMemo!.hints;
  }

  /** The circuit's parts a simulated board brings to life, its own LED first (again only on change). */
  get simulatedParts(): readonly SimulatedPart[] {
    const { boardId } = this.current;
    const circuit = this.shownCircuit;
    const help = this.loadedHelp;
    const key = [help, circuit, boardId] as const;
    if (!sameKey(this.simulatedPartsMemo?.key, key)) {
      this.simulatedPartsMemo = { key, parts: help?.simulatedParts(circuit, boardId) ?? [] };
    }
    return this.simulatedPartsMemo!.parts;
  }

  /** Everything the app's own checks would tell the child now, for the tutor's prompt. */
  get appChecks(): string[] {
    const texts = [...this.pinHints, ...this.safetyHints].map((hint) => hint.text);
    if (this.current.consoleHelp !== '') texts.push(this.current.consoleHelp);
    return texts;
  }

  // Chat.

  appendBubble(bubble: ChatBubble): void {
    this.set({ chatBubbles: [...this.current.chatBubbles, bubble] });
  }

  /** Replaces the bubble at `index` (a reply that grows while it streams). */
  replaceBubble(index: number, bubble: ChatBubble): void {
    this.set({ chatBubbles: this.current.chatBubbles.map((b, i) => (i === index ? bubble : b)) });
  }

  // Operations.

  switchLanguage(lang: Lang): void {
    if (lang === this.current.lang) return;
    writeItem(storageKeys.lang, lang);
    const { currentCourse, lessonIdx, childProfile } = this.current;
    this.flows.clearTutorHistory();
    this.set({
      lang,
      code: currentCourse ? this.current.code : this.lesson.code[lang],
      consoleText: '',
      chatBubbles: welcomeBubbles(lang, this.board, this.lessons, lessonIdx, childProfile),
    });
  }

  switchBoard(boardId: string): void {
    if (boardId === this.current.boardId) return;
    writeItem(storageKeys.boardId, boardId);
    this.closeCourse();
    const { lang, childProfile } = this.current;
    const lessons = this.core.lessonsForBoard(boardId);
    const lesson = lessons[0];
    this.flows.clearTutorHistory();
    this.set({
      boardId,
      lessonIdx: 0,
      code: lesson.code[lang],
      circuit: lessonCircuit(lesson),
      consoleText: '',
      chatBubbles: welcomeBubbles(lang, this.core.boardById(boardId), lessons, 0, childProfile),
    });
  }

  openLesson(index: number): void {
    this.closeCourse();
    const lessons = this.lessons;
    const lesson = lessons[index] ?? lessons[0];
    this.set({
      lessonIdx: index,
      code: lesson.code[this.current.lang],
      circuit: lessonCircuit(lesson),
      consoleText: '',
      chatBubbles: [...this.current.chatBubbles, lessonLine(this.current.lang, lessons, index)],
    });
  }

  /** Opens a saved course; false (with a notice in the chat) when its circuit is broken. */
  openCourse(course: Course): boolean {
    if (!this.core.validateCircuit(course.circuit).ok) {
      this.appendBubble(system(this.strings.courseBad));
      return false;
    }
    this.flushCourseSave();
    // A course made on the other board brings its board along (the chat and lesson stay).
    const knownBoard = this.core.boardProfiles.some((b) => b.id === course.boardId);
    const boardId = knownBoard ? course.boardId : this.current.boardId;
    if (boardId !== this.current.boardId) writeItem(storageKeys.boardId, boardId);
    writeItem(storageKeys.courseOpen, course.id);
    this.set({
      boardId,
      circuit: course.circuit,
      code: course.code,
      circuitView: 'schematic',
      consoleText: '',
      currentCourse: course,
      chatBubbles: [...this.current.chatBubbles, system(this.strings.courseLoaded(course.name))],
    });
    return true;
  }

  closeCourse(): void {
    this.flushCourseSave();
    removeItem(storageKeys.courseOpen);
    if (this.current.currentCourse) this.set({ currentCourse: null });
  }

  applyCode(code: string): void {
    this.persistOpenCourse({ code });
    this.set({
      code,
      tab: 'code',
      chatBubbles: [...this.current.chatBubbles, system(this.strings.codeApplied)],
    });
  }

  /** Merges fields into the open course and writes it at once; nothing without an open course. */
  persistOpenCourse(fields: Partial<Pick<Course, 'code' | 'circuit'>>): void {
    const course = this.current.currentCourse;
    if (!course) return;
    const updated: Course = { ...course, ...fields };
    upsertCourse(updated);
    this.set({ currentCourse: updated });
  }

  // The Load dialog's picks and the greeting that follows them.

  pickLesson(index: number): void {
    this.set({ loadOpen: false });
    this.openLesson(index);
    this.set({ pendingGreeting: this.lesson.title[this.current.lang] });
  }

  pickCourse(course: Course): void {
    this.set({ loadOpen: false });
    if (this.openCourse(course)) this.set({ pendingGreeting: course.name });
  }

  courseDeleted(id: string): void {
    if (this.current.currentCourse?.id === id) {
      this.cancelCourseSave();
      this.openLesson(this.current.lessonIdx);
    }
  }

  settingsClosed(message?: string): void {
    this.set({ settingsOpen: false });
    if (message) this.appendBubble(system(message));
  }

  /** Writes an edit of the open course that is still waiting for its pause (the page is closing). */
  flushCourseSave(): void {
    if (this.saveTimer === null) return;
    this.cancelCourseSave();
    this.persistOpenCourse({ code: this.current.code });
  }

  /** The store refused a write: told once, and the workspace goes on with what it holds. */
  storeWriteRefused(): void {
    if (this.writeRefusalTold) return;
    this.writeRefusalTold = true;
    // After the operation that wrote, which may still replace the chat (switching language).
    queueMicrotask(() => this.appendBubble(system(this.strings.storeWriteRefused)));
  }

  private greetWhenIdle(): void {
    const { pendingGreeting, tutorBusy, runInProgress } = this.current;
    if (pendingGreeting === null || tutorBusy || runInProgress) return;
    this.current = { ...this.current, pendingGreeting: null };
    this.flows.sendOpenGreeting(pendingGreeting);
  }

  // Code edits reach an open course after a pause, so typing does not write on every keystroke.
  private scheduleCourseSave(): void {
    this.cancelCourseSave();
    const { currentCourse, code } = this.current;
    if (!currentCourse || currentCourse.code === code) return;
    this.saveTimer = setTimeout(() => {
      this.saveTimer = null;
      this.persistOpenCourse({ code: this.current.code });
    }, COURSE_SAVE_DELAY_MS);
  }

  private cancelCourseSave(): void {
    if (this.saveTimer !== null) clearTimeout(this.saveTimer);
    this.saveTimer = null;
  }
}

function system(text: string): ChatBubble {
  return { role: 'system', text };
}

function sameKey(a: readonly unknown[] | undefined, b: readonly unknown[]): boolean {
  return a !== undefined && a.length === b.length && a.every((item, i) => item === b[i]);
}

function lessonCircuit(lesson: Lesson): CircuitModel {
  return loadCircuitOverride(lesson.id) ?? lesson.circuitModel;
}
