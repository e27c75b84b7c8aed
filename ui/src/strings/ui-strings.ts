// Every text the workspace shows or sends on the child's behalf, in English and Simplified Chinese.
// The texts are written for children; emoji, arrows and the exact punctuation (the Chinese texts
// mix ASCII and full-width marks on purpose) are part of them and must not be "tidied".
import type { Lang } from '../core';
import type { SerialEndReason } from '../ports/toolchain';
import { en } from './en';
import { zh } from './zh';

/** One pill of the quick-action row: the label is shown, the prompt goes to the tutor. */
export interface QuickAction {
  icon: string;
  label: string;
  prompt: string;
}

/** One language's texts; both records have every key (a missing one does not compile). */
export interface UiStrings {
  /** Chat header sub-line before the board menu. */
  sub: (name: string) => string;
  /** Opening bubbles when a profile exists, three "ai" bubbles. */
  welcome: (name: string, board: string) => readonly [string, string, string];
  /** Opening bubbles without a profile, two "ai" bubbles. */
  onboarding: readonly [string, string];
  /** "system" bubble after the tutor saved the name and age. */
  welcomeNamed: (name: string) => string;
  /** Circuit tab, after "🔌 ". */
  circuit: string;
  /** Code tab, after "💻 ". */
  code: string;
  /** Copy button, after "📋 ", and its tooltip. */
  copy: string;
  /** Copy button for 1600 ms after a copy, after "✓ ". */
  copied: string;
  /** Save button, after "💾 ", and its tooltip. */
  saveAs: string;
  /** "system" bubble. */
  copyFailed: string;
  /** "system" bubble. */
  saveFailed: string;
  /** Run button. */
  run: string;
  /** Run button during a run. */
  running: string;
  /** Port menu with no ports, desktop host. */
  portNone: string;
  /** Port menu with no ports, web preview. */
  portInsert: string;
  /** Tooltip of the refresh button. */
  refresh: string;
  /** "system" bubble on Run in the web preview. */
  webPreviewMsg: string;
  /** "ai" bubble when a run starts. */
  compiling: string;
  /** "ai" bubble after a run succeeded. */
  done: string;
  /** "ai" bubble after a run failed. */
  fail: string;
  /** "ai" bubble naming the lesson. */
  lessonMsg: (number: number, title: string, stars: string, intro: string) => string;
  /** Placeholder of the chat input. */
  inputPlaceholder: string;
  /** Title of the settings dialog and tooltip of the settings button. */
  setKey: string;
  /** The thinking bubble. */
  thinking: string;
  /** Child bubble of the explain-error turn. */
  whatWrong: string;
  /** "ai" bubble when a tutor turn fails. */
  aiError: (error: string) => string;
  /** "ai" bubble when a tutor turn times out. */
  aiTimeout: string;
  /** First line of the numbered port list. */
  portsHeader: string;
  /** Mark behind the automatically chosen port. */
  portAutoTag: string;
  /** "ai" bubble after a port number was typed. */
  portPicked: (label: string) => string;
  /** "ai" bubble when exactly one port was found. */
  portFound: (label: string) => string;
  /** "ai" bubble when a refresh with reminder finds no port. */
  noPorts: string;
  /** Button under an "ai" bubble holding a code block. */
  applyCode: string;
  /** "system" bubble after `applyCode`. */
  codeApplied: string;
  /** Update banner text. */
  updateAvailable: (version: string) => string;
  /** Update banner button. */
  updateNow: string;
  /** Update banner button while updating. */
  updating: string;
  /** "ai" bubble when applying an update failed. */
  updateFailed: (error: string) => string;
  /** Confirmation bar for a run action. */
  confirmRun: string;
  /** Confirmation bar for a clearCode action. */
  confirmClear: string;
  /** Confirmation bar, yes button. */
  confirmYes: string;
  /** Confirmation bar, no button. */
  confirmNo: string;
  /** "system" bubble after the tutor cleared the code. */
  codeCleared: string;
  /** "ai" bubble and console text after the run time limit. */
  uiTimeout: string;
  /** Run bar hint by elapsed time: from 0 s, 15 s, 30 s, 45 s. */
  runHints: readonly [string, string, string, string];
  /** Settings dialog label. */
  setProvider: string;
  /** Settings dialog label. */
  setModel: string;
  /** Settings dialog label. */
  setApiKey: string;
  /** Settings dialog hint. */
  setHint: string;
  /** Settings dialog save button. */
  setSave: string;
  /** Cancel button of both dialogs. */
  setCancel: string;
  /** "system" bubble after saving a key. */
  setSaved: string;
  /** "system" bubble after saving with an empty key. */
  setCleared: string;
  /** Settings dialog: the saved-key indicator's words (also its accessible name). */
  setKeySaved: string;
  /** Settings dialog: the button that removes the saved key. */
  setKeyRemove: string;
  /** Settings dialog: the key box's placeholder while a key is saved. */
  setKeyReplace: string;
  /** Settings dialog text when Save could not store the settings (the dialog stays open). */
  setSaveFailed: string;
  /** "system" bubble, once per session, when the computer's storage refused a write. */
  storeWriteRefused: string;
  /** "system" bubble after the tutor changed the circuit. */
  circuitUpdated: string;
  /** "system" bubble when the tutor's circuit failed the check and is retried. */
  circuitRetrying: string;
  /** "system" bubble when the retries are used up. */
  circuitBad: string;
  /** "system" bubble when a manual update check starts. */
  updateChecking: string;
  /** "system" bubble when a manual update check failed. */
  updateCheckFailed: (error: string) => string;
  /** Settings dialog section label. */
  updateSection: string;
  /** Settings dialog button, after "🔄 ". */
  checkUpdate: string;
  /** View toggle. */
  viewSchematic: string;
  /** View toggle. */
  viewBreadboard: string;
  /** Load button in the circuit panel. */
  load: string;
  /** Load dialog title and load button tooltip. */
  loadTitle: string;
  /** Load dialog section label. */
  loadBuiltins: string;
  /** Load dialog section label. */
  loadSaved: string;
  /** Load dialog text when nothing is saved. */
  loadNoneSaved: string;
  /** "system" bubble after the tutor saved a course. */
  courseSaved: (name: string) => string;
  /** "system" bubble after a course was opened. */
  courseLoaded: (name: string) => string;
  /** "system" bubble when the tutor names a course that does not exist. */
  courseMissing: string;
  /** "system" bubble when a course fails the circuit check. */
  courseBad: string;
  /** Console text on Run in the web preview, two lines. */
  webPreview: string;
  /** The tutor's prompt of the explain-error turn: a first line, a blank line, the error text. */
  explainErr: (error: string) => string;
  /** "system" bubble after a manual update check found nothing; an empty version is left out. */
  updateNone: (version: string) => string;
  /** First line of the "ai" bubble on ▶ Run when the code's pins do not fit the circuit. */
  pinHintsOnRun: string;
  /** Accessible name of the code panel's pin hints. */
  pinHintsLabel: string;
  /** Accessible name of the circuit panel's safety hints. */
  safetyHintsLabel: string;
  /** Accessible name of the tabs under ▶ Run (the console, the serial lines, the plot). */
  outputLabel: string;
  /** Tab of the run's text, after "📜 ". */
  outputConsole: string;
  /** Tab of the board's serial lines, after "📟 ". */
  outputSerial: string;
  /** Tab of the board's numbers drawn over time, after "📈 ". */
  outputPlot: string;
  /** Serial and Plot views: the button that holds the view, and the one that lets it go on. */
  serialPause: string;
  serialResume: string;
  /** Serial and Plot views: the button that empties them. */
  serialClear: string;
  /** Serial view: the switch that keeps the newest line in sight. */
  serialKeepScrolling: string;
  /** Serial view before the board has sent a line. */
  serialWaiting: string;
  /** Serial view note: the board's port was opened. */
  serialOpened: (port: string, speed: number) => string;
  /** Serial view note: why the board's lines stopped. */
  serialEnded: Readonly<Record<SerialEndReason, string>>;
  /** Serial view note: lines that came too fast to be shown. */
  serialMissed: (count: number) => string;
  /** Plot view before a line with a number has come. */
  plotEmpty: string;
  /** Plot legend name of the line numbers along the bottom. */
  plotLine: string;
  /** Plot legend name of a line's unlabelled number by its place (from 1). */
  plotSeries: (place: number) => string;
  /** Port menu: running on the simulated board instead of a real one. */
  portSimulated: string;
  /** Chat: ▶ Run for the simulated board compiles and starts it. */
  compilingForSimulator: string;
  /** Console line after the compile: the program now runs on the simulated board. */
  simulatorConsole: string;
  /** Chat: the simulated board is running; the circuit picture shows it. */
  simulatorRunning: string;
  /** Chat: the simulated board cannot run this program (the worker's reason). */
  simulatorFailed: (reason: string) => string;
  /** Chat: ▶ Run without a board, on a board that cannot be simulated. */
  needsRealBoard: (board: string) => string;
  /** Under the circuit while the simulated board runs, and its stop button. */
  simulatorBar: string;
  simulatorStop: string;
  /** Under the circuit when the picture has a button to press. */
  simulatorPressHint: string;
  /** Slider of a light sensor (by part id), and its two ends. */
  simulatorLight: (part: string) => string;
  simulatorDark: string;
  simulatorBright: string;
  /** Slider of a potentiometer (by part id), and its two ends. */
  simulatorKnob: (part: string) => string;
  simulatorKnobDown: string;
  simulatorKnobUp: string;
  /** Where the Serial view says it listens when the simulated board sends. */
  simulatorPortName: string;
  /** The quick-action row, in order. */
  quickActions: readonly QuickAction[];
}

export const uiStrings: Readonly<Record<Lang, UiStrings>> = { en, zh };

/** The run bar's hint after `elapsedSeconds`: a new one every 15 s, the last one from 45 s on. */
export function runHint(strings: UiStrings, elapsedSeconds: number): string {
  const index = Math.min(Math.floor(elapsedSeconds / 15), strings.runHints.length - 1);
  return strings.runHints[Math.max(index, 0)];
}
