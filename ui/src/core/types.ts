// The circuit domain's records as the page sees them (the core module hands them over as JSON).

export type Lang = 'en' | 'zh';
export type Localized = Record<Lang, string>;

export interface BoardProfile {
  id: string;
  name: string;
  short: string;
  fqbn: string;
  core: string;
  coreIndexUrl?: string;
  detectFqbn: string;
  vcc: string;
  adcMax: number;
  pins: Record<'led' | 'dOut' | 'dIn' | 'pwm' | 'adc', string>;
  labels: Record<'led' | 'dOut' | 'dIn' | 'pwm' | 'adc', string>;
  features?: { pwm?: boolean };
}

export type NetEndpoint = { pin: string } | { part: string; terminal: string };

export interface CircuitModel {
  schemaVersion: number;
  parts: { id: string; kind: string; value?: string; color?: string }[];
  nets: { id?: string; role?: string; endpoints: NetEndpoint[] }[];
  meta?: { title?: string; lessonId?: string };
  [extra: string]: unknown;
}

export interface Lesson {
  id: string;
  stars: string;
  title: Localized;
  intro: Localized;
  parts: Localized;
  code: Localized;
  /** SVG text of the lesson's illustration for the board. */
  circuit: string;
  /** The lesson's own circuit: one object per lesson for the life of the page. */
  circuitModel: CircuitModel;
}

export interface ValidationResult {
  ok: boolean;
  errors: string[];
  warnings: string[];
}

// The tutor's records (the core module hands them over as JSON).

/** A JSON Schema as the tutor's tool list writes one, with only the keywords it uses. */
export interface JsonSchema {
  type?: 'object' | 'array' | 'string' | 'integer';
  description?: string;
  enum?: string[];
  properties?: Record<string, JsonSchema>;
  required?: string[];
  additionalProperties?: boolean;
  items?: JsonSchema;
  minItems?: number;
}

/** One tool the tutor's model may call. */
export interface ToolSpec {
  name: string;
  description: string;
  parameters: JsonSchema;
}

/** A checked tool call: what the tutor asked the workspace to do. */
export type TutorAction =
  | { kind: 'loadLesson'; /** 1-based, not range-checked */ lesson: number }
  | { kind: 'setCode'; source: string }
  | { kind: 'setChildInfo'; name: string; age: number }
  | { kind: 'updateCircuit'; /** not validated yet */ circuit: CircuitModel }
  | { kind: 'saveCourse'; name: string }
  | { kind: 'loadCourse'; courseId: string }
  | { kind: 'switchTab'; tab: 'circuit' | 'code' }
  | { kind: 'run' }
  | { kind: 'clearCode' };

export type TutorActionKind = TutorAction['kind'];

/** What the system prompt is composed from: the workspace at the start of a turn. */
export interface SystemPromptContext {
  lang: Lang;
  profile: { name: string; age: number } | null;
  board: Pick<BoardProfile, 'name' | 'vcc' | 'adcMax'>;
  /** The open course's name; null when no course is open (the lesson is then named). */
  courseName: string | null;
  /** The current lesson's title in the current language. */
  lessonTitle: string;
  code: string;
  circuit: CircuitModel | null;
  /** The board's lessons in catalogue order, titles in the current language. */
  lessons: readonly { id: string; title: string }[];
  /** The saved courses in stored order. */
  saved: readonly { id: string; name: string }[];
  /** The texts of the app's own checks (pins, the last run, circuit safety); none: leave out. */
  help?: readonly string[];
  /** The last lines the board sent to the Serial view this session; none: leave out. */
  serial?: readonly string[];
}

// The offline help's findings (the core module hands them over as JSON).

/** One finding of the app's own checks, in the language it was asked for. */
export interface Hint {
  /** What was found: "outputNotWired", "missingSemicolon", "ledWithoutResistor", … */
  kind: string;
  /** The sketch line it is about, from 1; absent when it is about no line. */
  line?: number;
  text: string;
}

/** A part of the circuit that a simulated board brings to life (the offline help finds them). */
export interface SimulatedPart {
  /** The part's id; "" for the board's own LED. */
  id: string;
  kind: 'led' | 'pushbutton' | 'photoresistor' | 'potentiometer';
  /** The board pin, numbered as the board's Arduino core numbers it (A0 on the Mega is 54). */
  pin: number;
  /**
   * An LED: lit while the pin is high (false: low). A push button: a press drives the pin high
   * (false: low). A light sensor or potentiometer: the pin's voltage rises with more light or
   * the knob turned up (false: it falls).
   */
  activeHigh: boolean;
}
