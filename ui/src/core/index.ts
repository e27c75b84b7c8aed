// The page's door to the C++ core: loads the WebAssembly module once and turns its JSON text into
// typed values. Boards and lessons are constants, so they are parsed once and the same objects are
// handed out every time; the workspace relies on that to tell a lesson's own circuit by identity.
// The offline checks are a second module, loaded later (help.ts).
import createVoltwiseCore, { type VoltwiseCore } from '@voltwise/core';
import { jsonText } from './json-text';
import type {
  BoardProfile,
  CircuitModel,
  Lang,
  Lesson,
  SystemPromptContext,
  ToolSpec,
  TutorAction,
  ValidationResult,
} from './types';

export type * from './types';
export { type Help, loadHelp, noHelp } from './help';

export interface Core {
  boardProfiles: readonly BoardProfile[];
  /** The board with exactly this id; the first board for anything else. */
  boardById(id: unknown): BoardProfile;
  /** The board's lessons in their numbered order. */
  lessonsForBoard(boardId: string): readonly Lesson[];
  validateCircuit(model: unknown): ValidationResult;
  /** The schematic SVG, or null when the model cannot be drawn. */
  renderSchematic(model: CircuitModel, boardId: string): string | null;
  /** The breadboard SVG, or null when the model cannot be drawn. */
  renderBreadboard(model: CircuitModel, boardId: string): string | null;
  /** The longest fenced code block of a reply, or null. */
  extractCodeBlock(text: string): string | null;
  /** The tutor's nine tools in sending order (a fresh list every call). */
  tutorTools(): ToolSpec[];
  /** The checked action of a tool call, or null when the call fails its check. */
  normalizeToolCall(call: { name: string; args?: unknown }): TutorAction | null;
  /** True for the actions that wait for the child's yes (run, clearCode). */
  needsConfirmation(action: TutorAction): boolean;
  buildSystemPrompt(context: SystemPromptContext): string;
  /** The hidden turn's prompt after a circuit failed validation; `errors` joined by "; ". */
  circuitCorrectionPrompt(lang: Lang, errors: string): string;
  /** The hidden turn's prompt after the child opened a lesson or course from the Load dialog. */
  openGreetingPrompt(lang: Lang, name: string): string;
}

function wrap(module: VoltwiseCore): Core {
  const boardProfiles = JSON.parse(module.boardProfiles()) as BoardProfile[];
  const boardById = (id: unknown) => boardProfiles.find((b) => b.id === id) ?? boardProfiles[0];

  // Lesson circuit models are shared by every board: one object per lesson id.
  const circuitModels = new Map<string, CircuitModel>();
  const lessonLists = new Map<string, readonly Lesson[]>();
  const lessonsForBoard = (boardId: string): readonly Lesson[] => {
    const board = boardById(boardId);
    let lessons = lessonLists.get(board.id);
    if (!lessons) {
      const parsed = JSON.parse(module.lessonsForBoard(board.id)) as Lesson[];
      lessons = parsed.map((lesson) => {
        let model = circuitModels.get(lesson.id);
        if (!model) circuitModels.set(lesson.id, (model = lesson.circuitModel));
        return Object.freeze({ ...lesson, circuitModel: model });
      });
      lessonLists.set(board.id, lessons);
    }
    return lessons;
  };

  return {
    boardProfiles,
    boardById,
    lessonsForBoard,
    validateCircuit: (model) => {
      const result = JSON.parse(
        module.validateCircuit(jsonText(model ?? null)),
      ) as Partial<ValidationResult>;
      return { ok: result.ok === true, errors: result.errors ?? [], warnings: result.warnings ?? [] };
    },
    renderSchematic: (model, boardId) => module.renderSchematic(jsonText(model), boardId),
    renderBreadboard: (model, boardId) => module.renderBreadboard(jsonText(model), boardId),
    extractCodeBlock: (text) => module.extractCodeBlock(text),
    tutorTools: () => JSON.parse(module.tutorTools()) as ToolSpec[],
    normalizeToolCall: (call) => {
      const action = module.normalizeToolCall(jsonText(call));
      return action === null ? null : (JSON.parse(action) as TutorAction);
    },
    needsConfirmation: (action) => module.needsConfirmation(jsonText(action)),
    buildSystemPrompt: (context) => module.buildSystemPrompt(jsonText(context)),
    circuitCorrectionPrompt: (lang, errors) => module.circuitCorrectionPrompt(lang, errors),
    openGreetingPrompt: (lang, name) => module.openGreetingPrompt(lang, name),
  };
}

let loading: Promise<Core> | null = null;
let loaded: Core | null = null;

/** Loads the module on first call; later calls share the same instance. */
export function loadCore(): Promise<Core> {
  loading ??= createVoltwiseCore().then((module) => (loaded = wrap(module)));
  return loading;
}

/** The loaded core; start-up awaits `loadCore` before anything renders. */
export function core(): Core {
  if (!loaded) throw new Error('The core module is not loaded yet. Await loadCore() at startup.');
  return loaded;
}
