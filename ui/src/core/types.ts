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
