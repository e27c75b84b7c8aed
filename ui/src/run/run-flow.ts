// Running the editor's sketch on a real board or on the simulated one: the port list and its
// automatic choice, the numbered list the child answers in the chat, the run with its timer, and
// the outcome in the console and the chat. Compiling and uploading happen in the host, behind the
// ToolchainPort; the simulated board runs in the page (simulator/, loaded with the first such run).
import { errorMessage } from '../error-message';
import { type PortInfo, type RunRequest, toolchain } from '../ports/toolchain';
import { TimeoutError, withTimeout } from '../time-limit';
import type { WorkspaceFlows, WorkspaceModel } from '../workspace/model';
import { showSerialEvent } from './serial-flow';

/** The screen gives up on a run after four minutes; the host's run goes on to its own end. */
export const RUN_TIME_LIMIT_MS = 240_000;
const RUN_TIMEOUT_TAG = 'ui-timeout';

/** The port menu's choice of the simulated board (no port has this address). */
export const SIMULATED_BOARD = 'voltwise:simulated-board';
/** The board the simulator is, by its fully qualified name. */
const SIMULATED_FQBN = 'arduino:avr:mega';

/**
 * The port to use without asking: the first with a recognised board, else the first; with no port
 * at all, the simulated board.
 */
export function automaticChoice(ports: readonly PortInfo[]): string {
  return (ports.find((port) => port.board !== null) ?? ports[0])?.address ?? SIMULATED_BOARD;
}

export class RunFlow {
  // Set from the moment Run is pressed (the port may still be listed) until the run's end.
  private runRequested = false;
  // The pin hints last told in the chat, so the same ones are told once, not at every press.
  private pinHintsTold = '';
  // Ends the simulated board's run while it runs.
  private endSimulation: (() => void) | null = null;

  constructor(private readonly model: WorkspaceModel) {}

  /** The run operations as the Workspace calls them. */
  flows(): Pick<WorkspaceFlows, 'refreshPorts' | 'runCurrentSketch' | 'stopSimulation' | 'submitChatInput'> {
    return {
      refreshPorts: (remindIfNone) => void this.refreshPorts(remindIfNone),
      runCurrentSketch: () => void this.runCurrentSketch(),
      stopSimulation: () => this.stopSimulation(),
      submitChatInput: () => this.submitChatInput(),
    };
  }

  /** Lists the ports, picks one automatically and tells the child what was found. */
  async refreshPorts(remindIfNone = true): Promise<readonly PortInfo[]> {
    let ports: PortInfo[];
    try {
      ports = await toolchain().listPorts();
    } catch {
      return [];
    }
    const chosen = automaticChoice(ports);
    this.model.set({ ports, selectedPort: chosen });
    const s = this.model.strings;
    if (ports.length === 0) {
      this.model.set({ awaitingPortChoice: false });
      if (remindIfNone) this.say(s.noPorts);
    } else if (ports.length === 1) {
      this.model.set({ awaitingPortChoice: false });
      this.say(s.portFound(ports[0].label));
    } else {
      this.showPortChoice(ports, chosen);
    }
    return ports;
  }

  /** Posts the numbered list; the child's next number picks the port. */
  showPortChoice(ports: readonly PortInfo[], chosen: string): void {
    const s = this.model.strings;
    const lines = ports.map(
      (port, i) =>
        `${i + 1}) ${port.label}${port.board !== null ? ' ✓' : ''}` +
        (port.address === chosen ? `  ${s.portAutoTag}` : ''),
    );
    this.model.set({ awaitingPortChoice: true });
    this.say([s.portsHeader, ...lines].join('\n'));
  }

  /** The chat input was submitted: a port number while a list waits, otherwise a tutor turn. */
  submitChatInput(): void {
    const { inputText, tutorBusy, runInProgress, awaitingPortChoice, ports } = this.model.state;
    const text = inputText.trim();
    if (text === '' || tutorBusy || runInProgress) return;
    if (awaitingPortChoice && /^[0-9]+$/.test(text)) {
      const port = ports[Number(text) - 1];
      if (port) {
        this.model.set({
          inputText: '',
          selectedPort: port.address,
          awaitingPortChoice: false,
          chatBubbles: [
            ...this.model.state.chatBubbles,
            { role: 'user', text },
            { role: 'ai', text: this.model.strings.portPicked(port.label) },
          ],
        });
        return;
      }
    }
    this.model.set({ inputText: '' });
    this.model.flows.sendTurn(text, text);
  }

  /** Compiles and uploads the editor's code; one run at a time. */
  async runCurrentSketch(): Promise<void> {
    if (this.runRequested || this.model.state.runInProgress) return;
    this.runRequested = true;
    try {
      await this.run();
    } finally {
      this.runRequested = false;
    }
  }

  /**
   * The code's pins do not fit the circuit: said once in the chat, and the run goes ahead. Pressed
   * before the checks have loaded, it is said once they have (the run does not wait for them).
   */
  private tellPinHints(): void {
    if (!this.model.state.helpLoaded) {
      void this.model.help.then(() => this.tellPinHints());
      return;
    }
    const told = this.model.pinHints.map((hint) => hint.text).join('\n');
    if (told !== '' && told !== this.pinHintsTold) this.say(`${this.model.strings.pinHintsOnRun}\n${told}`);
    this.pinHintsTold = told;
  }

  private async run(): Promise<void> {
    this.tellPinHints();
    const tool = toolchain();
    const s = this.model.strings;
    if (!tool.available) {
      this.model.set({ consoleText: s.webPreview });
      this.model.appendBubble({ role: 'system', text: s.webPreviewMsg });
      return;
    }
    const board = this.model.board;
    let address = this.model.state.selectedPort;
    if (this.model.state.ports.length === 0) address = automaticChoice(await this.refreshPorts(false));
    const simulated = address === SIMULATED_BOARD;
    // Only the Mega can be simulated; any other board needs a real one plugged in.
    if (simulated && board.fqbn !== SIMULATED_FQBN) {
      this.say(s.needsRealBoard(board.name));
      return;
    }

    this.stopSimulation();
    this.model.set({
      runInProgress: true,
      elapsedSeconds: 0,
      consoleText: '⏳…',
      outputView: 'console',
    });
    this.say(simulated ? s.compilingForSimulator : s.compiling);
    const ticker = setInterval(
      () => this.model.set({ elapsedSeconds: this.model.state.elapsedSeconds + 1 }),
      1000,
    );
    const request: RunRequest = {
      code: this.model.state.code,
      fqbn: board.fqbn,
      core: board.core,
      coreIndexUrl: board.coreIndexUrl ?? null,
      port: simulated || address === '' ? null : address,
    };
    try {
      if (simulated) {
        await this.simulate(request);
      } else {
        const log = await withTimeout(tool.run(request), RUN_TIME_LIMIT_MS, RUN_TIMEOUT_TAG);
        // A warning of the compiler is explained too, though the run went well.
        const help = await this.explain(log, request.code);
        this.model.set({ consoleText: log, consoleHelp: help });
        this.say(s.done);
      }
    } catch (failure) {
      await this.reportFailure(failure, request.code);
    } finally {
      clearInterval(ticker);
      this.model.set({ runInProgress: false });
    }
  }

  /**
   * Compiles the sketch in the host and runs its program on the simulated board, which the circuit
   * picture then shows. It runs until Stop, an edit of the code, another board, lesson or course,
   * or the next run.
   */
  private async simulate(request: RunRequest): Promise<void> {
    const [{ log, image }, { startSimulation }, { BoardSimulation }] = await Promise.all([
      withTimeout(toolchain().compile(request), RUN_TIME_LIMIT_MS, RUN_TIMEOUT_TAG),
      import('../simulator/simulation'),
      import('./board-simulation'),
    ]);
    const s = this.model.strings;
    const help = await this.explain(log, request.code);
    this.model.set({ consoleText: log + s.simulatorConsole, consoleHelp: help });

    let serialOpened = false;
    const simulation = new BoardSimulation(
      startSimulation(image, (report) => {
        switch (report.kind) {
          case 'pins':
            simulation.reported(report.levels);
            return;
          case 'serialOpened':
            serialOpened = true;
            showSerialEvent(this.model, { kind: 'opened', port: s.simulatorPortName, speed: report.speed });
            return;
          case 'serialLines':
            showSerialEvent(this.model, { kind: 'lines', lines: report.lines, missed: report.missed });
            return;
          case 'failed':
            this.stopSimulation();
            this.say(s.simulatorFailed(report.message));
            return;
        }
      }),
      this.model.simulatedParts,
    );

    const { code, boardId, lessonIdx, currentCourse } = this.model.state;
    const stopWatching = this.model.subscribe(() => {
      const now = this.model.state;
      const changed =
        now.code !== code || now.boardId !== boardId || now.lessonIdx !== lessonIdx || now.currentCourse?.id !== currentCourse?.id;
      if (changed) this.stopSimulation();
    });
    this.endSimulation = () => {
      this.endSimulation = null;
      stopWatching();
      simulation.stop();
      this.model.set({ simulation: null });
      if (serialOpened) showSerialEvent(this.model, { kind: 'ended', reason: 'simulationStopped', detail: '' });
    };
    this.model.set({ simulation, tab: 'circuit' });
    this.say(s.simulatorRunning);
  }

  /** Stops the simulated board, when it runs. */
  stopSimulation(): void {
    this.endSimulation?.();
  }

  /**
   * The offline explanation of a run's text for the code that was run; empty for none. A run that
   * ends before the checks have loaded waits for them.
   */
  private async explain(output: string, code: string): Promise<string> {
    const help = await this.model.help;
    return help.explainRunOutput(output, code, this.model.state.lang)?.text ?? '';
  }

  private async reportFailure(failure: unknown, code: string): Promise<void> {
    const s = this.model.strings;
    if (failure instanceof TimeoutError) {
      this.model.set({ consoleText: `⏱️ ${s.uiTimeout}` });
      this.say(s.uiTimeout);
      return;
    }
    const error = errorMessage(failure);
    // The explanation shows at once; the tutor's turn below gets it in its prompt as well.
    const help = await this.explain(error, code);
    this.model.set({ consoleText: `❌ ${error}`, consoleHelp: help });
    this.say(s.fail);
    // Sent while the run still counts as in progress, so a waiting greeting cannot take its place.
    this.model.flows.sendTurn(s.explainErr(error), s.whatWrong);
  }

  private say(text: string): void {
    this.model.appendBubble({ role: 'ai', text });
  }
}
