// The messages between the page and the simulation's worker.

/** The page to the worker: the program to run, then the child's hands on the circuit. */
export type ToWorker =
  | { kind: 'start'; image: string }
  | { kind: 'input'; pin: number; level: boolean | null }
  /** The voltage on an analog pin, as a share of the supply (0–1). */
  | { kind: 'analog'; pin: number; share: number };

/** The worker to the page. */
export type FromWorker =
  /** How long each pin was driven high since the last report (0–1), at the board's clock. */
  | { kind: 'pins'; levels: number[]; seconds: number }
  /** The sketch began to send over its serial line, at this speed. */
  | { kind: 'serialOpened'; speed: number }
  /** Lines it sent, after `missed` that came too fast to be passed on. */
  | { kind: 'serialLines'; lines: string[]; missed: number }
  /** The image could not be run. */
  | { kind: 'failed'; message: string };
