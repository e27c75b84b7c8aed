// TutorConversation: the tutoring logic of the workspace. It keeps the model history beside the
// visible chat, sends every turn with a fresh system prompt and the tutor's tools, shows the reply
// while it streams and then applies the tutor's actions (run and clearCode only after the child's
// yes). It changes the screen only through the Workspace's operations.
import type { CircuitModel, SystemPromptContext, TutorAction } from '../core';
import { errorMessage } from '../error-message';
import { aiGateway, type ChatMessage } from '../ports/ai-gateway';
import {
  type Course,
  findCourse,
  listCourses,
  newCourseId,
  saveChildProfile,
  saveCircuitOverride,
  storageKeys,
  upsertCourse,
  writeItem,
} from '../store';
import { TimeoutError, withTimeout } from '../time-limit';
import type { WorkspaceFlows, WorkspaceModel } from '../workspace/model';
import type { ChatBubble } from './bubbles';

/** The screen gives up on a turn after four minutes; the relay call has its own, later limit. */
export const TURN_TIME_LIMIT_MS = 240_000;
const TURN_TIMEOUT_TAG = 'ai-timeout';
/** Failed circuits sent back to the model in a row before the tutor gives up. */
const MAX_CIRCUIT_RETRIES = 2;

interface Turn {
  /** Cleared when the turn ends, times out or the chat is reset: later news is then ignored. */
  live: boolean;
  /** Where the reply bubble stands in the chat, once the first text arrived. */
  replyIndex: number | null;
}

export class TutorConversation {
  private history: ChatMessage[] = [];
  private circuitRetries = 0;
  private pendingCircuitErrors: string | null = null;
  private turn: Turn | null = null;

  constructor(private readonly workspace: WorkspaceModel) {
    // A failed circuit goes back to the model as soon as neither a turn nor a run is going on.
    workspace.subscribe(() => this.sendCorrectionWhenIdle());
  }

  /** The conversation's operations as the Workspace calls them. */
  flows(): Pick<
    WorkspaceFlows,
    'sendTurn' | 'sendOpenGreeting' | 'clearTutorHistory' | 'answerConfirmation'
  > {
    return {
      sendTurn: (prompt, shownText) => void this.sendTurn(prompt, shownText),
      sendOpenGreeting: (name) => this.sendOpenGreeting(name),
      clearTutorHistory: () => this.clearHistory(),
      answerConfirmation: (yes) => this.answerConfirmation(yes),
    };
  }

  /** The history the next turn sends (oldest first). */
  get messages(): readonly ChatMessage[] {
    return this.history;
  }

  /**
   * One turn: `prompt` goes to the model, `shownText` becomes the child's bubble (none when empty,
   * a hidden turn). Dropped while another turn is in flight.
   */
  async sendTurn(prompt: string, shownText: string): Promise<void> {
    const ws = this.workspace;
    if (ws.state.tutorBusy) return;
    const turn: Turn = { live: true, replyIndex: null };
    this.turn = turn;
    ws.set({ tutorBusy: true, thinkingShown: true });
    try {
      if (shownText !== '') ws.appendBubble({ role: 'user', text: shownText });
      const result = await this.ask(turn, prompt);
      if (!result || !turn.live) return;
      if (turn.replyIndex === null && result.text !== '') ws.appendBubble(reply(result.text));
      this.history.push({ role: 'assistant', content: result.text });
      for (const call of result.toolCalls) {
        const action = ws.core.normalizeToolCall(call);
        if (action) this.applyTutorAction(action);
      }
    } finally {
      turn.live = false;
      if (this.turn === turn) {
        this.turn = null;
        ws.set({ thinkingShown: false, tutorBusy: false });
      }
    }
  }

  /** Sends the turn and waits for the reply; on failure shows why and gives null. */
  private async ask(turn: Turn, prompt: string) {
    const ws = this.workspace;
    let promptRecorded = false;
    try {
      // The prompt carries the app's own checks: a turn sent before they have loaded waits for them.
      if (!ws.state.helpLoaded) {
        await ws.help;
        if (!turn.live) return null;
      }
      const system = ws.core.buildSystemPrompt(this.promptContext());
      this.history.push({ role: 'user', content: prompt });
      promptRecorded = true;
      const call = aiGateway().streamChat(
        { system, messages: [...this.history], tools: ws.core.tutorTools() },
        (text) => {
          if (turn.live) this.showReply(turn, reply(text));
        },
      );
      return await withTimeout(call, TURN_TIME_LIMIT_MS, TURN_TIMEOUT_TAG);
    } catch (error) {
      if (!turn.live) return null;
      if (promptRecorded) this.history.pop();
      const s = ws.strings;
      const text = error instanceof TimeoutError ? s.aiTimeout : s.aiError(errorMessage(error));
      this.showReply(turn, { role: 'ai', text });
      return null;
    }
  }

  // The reply bubble is replaced where it stands, so a notice added meanwhile (a run's outcome)
  // is never overwritten.
  private showReply(turn: Turn, bubble: ChatBubble): void {
    const ws = this.workspace;
    if (turn.replyIndex === null) {
      turn.replyIndex = ws.state.chatBubbles.length;
      ws.set({ thinkingShown: false, chatBubbles: [...ws.state.chatBubbles, bubble] });
    } else {
      ws.replaceBubble(turn.replyIndex, bubble);
    }
  }

  private promptContext(): SystemPromptContext {
    const ws = this.workspace;
    const { lang, childProfile, currentCourse, code, circuit } = ws.state;
    const { name, vcc, adcMax } = ws.board;
    return {
      lang,
      profile: childProfile && { name: childProfile.name, age: childProfile.age },
      board: { name, vcc, adcMax },
      courseName: currentCourse?.name ?? null,
      lessonTitle: ws.lesson.title[lang],
      code,
      circuit,
      lessons: ws.lessons.map((lesson) => ({ id: lesson.id, title: lesson.title[lang] })),
      saved: listCourses().map((course) => ({ id: course.id, name: course.name })),
      help: ws.appChecks,
      serial: ws.serial.recentLines,
    };
  }

  /** The chat was reset (language or board): the history goes, and a turn in flight is dropped. */
  clearHistory(): void {
    this.history = [];
    if (this.turn) {
      this.turn.live = false;
      this.turn = null;
      this.workspace.set({ thinkingShown: false, tutorBusy: false });
    }
  }

  /** Asks the tutor to greet the lesson or course the child just opened from the Load dialog. */
  sendOpenGreeting(name: string): void {
    const { tutorBusy, runInProgress, lang } = this.workspace.state;
    if (tutorBusy || runInProgress) return;
    void this.sendTurn(this.workspace.core.openGreetingPrompt(lang, name), '');
  }

  private sendCorrectionWhenIdle(): void {
    const { tutorBusy, runInProgress, lang } = this.workspace.state;
    const errors = this.pendingCircuitErrors;
    if (errors === null || tutorBusy || runInProgress) return;
    this.pendingCircuitErrors = null;
    void this.sendTurn(this.workspace.core.circuitCorrectionPrompt(lang, errors), '');
  }

  /** Carries an action out, or holds run and clearCode in the confirmation bar. */
  applyTutorAction(action: TutorAction): void {
    if (this.workspace.core.needsConfirmation(action)) {
      this.workspace.set({ pendingConfirm: action });
    } else {
      this.carryOut(action);
    }
  }

  answerConfirmation(yes: boolean): void {
    const action = this.workspace.state.pendingConfirm;
    this.workspace.set({ pendingConfirm: null });
    if (yes && action) this.carryOut(action);
  }

  private carryOut(action: TutorAction): void {
    const ws = this.workspace;
    const s = ws.strings;
    switch (action.kind) {
      case 'loadLesson':
        ws.openLesson(Math.min(Math.max(action.lesson - 1, 0), ws.lessons.length - 1));
        return;
      case 'setCode':
        ws.applyCode(action.source);
        return;
      case 'setChildInfo': {
        const profile = { name: action.name, age: action.age, createdAt: new Date().toISOString() };
        saveChildProfile(profile);
        ws.set({ childProfile: profile });
        ws.appendBubble(notice(s.welcomeNamed(action.name)));
        return;
      }
      case 'updateCircuit':
        this.updateCircuit(action.circuit);
        return;
      case 'saveCourse':
        this.saveCourse(action.name);
        return;
      case 'loadCourse': {
        const course = findCourse(action.courseId);
        const lessonIndex = ws.lessons.findIndex((lesson) => lesson.id === action.courseId);
        if (course) ws.openCourse(course);
        else if (lessonIndex >= 0) ws.openLesson(lessonIndex);
        else ws.appendBubble(notice(s.courseMissing));
        return;
      }
      case 'switchTab':
        ws.set({ tab: action.tab });
        return;
      case 'run':
        ws.flows.runCurrentSketch();
        return;
      case 'clearCode':
        ws.persistOpenCourse({ code: '' });
        ws.set({ code: '', tab: 'code', chatBubbles: [...ws.state.chatBubbles, notice(s.codeCleared)] });
        return;
    }
  }

  private updateCircuit(circuit: CircuitModel): void {
    const ws = this.workspace;
    const s = ws.strings;
    const { ok, errors } = ws.core.validateCircuit(circuit);
    if (ok) {
      this.circuitRetries = 0;
      if (ws.state.currentCourse) ws.persistOpenCourse({ circuit, code: ws.state.code });
      else saveCircuitOverride(ws.lesson.id, circuit);
      ws.set({
        circuit,
        circuitView: 'schematic',
        tab: 'circuit',
        chatBubbles: [...ws.state.chatBubbles, notice(s.circuitUpdated)],
      });
    } else if (this.circuitRetries < MAX_CIRCUIT_RETRIES) {
      this.circuitRetries += 1;
      this.pendingCircuitErrors = errors.join('; ');
      ws.appendBubble(notice(s.circuitRetrying));
    } else {
      this.circuitRetries = 0;
      ws.appendBubble(notice(s.circuitBad));
    }
  }

  // A name the child already used (ignoring case and surrounding spaces) saves over that course.
  private saveCourse(name: string): void {
    const ws = this.workspace;
    ws.flushCourseSave();
    const key = name.trim().toLowerCase();
    const found = listCourses().find((course) => course.name.trim().toLowerCase() === key);
    const course: Course = {
      id: found?.id ?? newCourseId(),
      name,
      boardId: ws.board.id,
      circuit: ws.state.circuit ?? ws.lesson.circuitModel,
      code: ws.state.code,
      createdAt: found?.createdAt ?? new Date().toISOString(),
    };
    upsertCourse(course);
    writeItem(storageKeys.courseOpen, course.id);
    ws.set({
      currentCourse: course,
      chatBubbles: [...ws.state.chatBubbles, notice(ws.strings.courseSaved(name))],
    });
  }
}

function reply(text: string): ChatBubble {
  return { role: 'ai', text, md: true };
}

function notice(text: string): ChatBubble {
  return { role: 'system', text };
}
