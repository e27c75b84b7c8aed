// Types of build/wasm/voltwise-core.mjs. Every function takes and returns JSON text; the page's
// wrapper parses it. A renderer that cannot draw a model returns null.

export interface VoltwiseCore {
  /** JSON text of the board table, in selector order. */
  boardProfiles(): string;
  /** JSON text of the board whose id equals `id` exactly; the first board for anything else. */
  boardById(id: unknown): string;
  /** The printed label of a board pin name, or null for a name outside the seven. */
  pinLabel(pin: unknown, boardId: unknown): string | null;
  /**
   * JSON text of the ValidationResult ({ok, errors (only when not ok), warnings}) of the circuit
   * model given as JSON text; text that is not JSON counts as no model.
   */
  validateCircuit(json: string): string;
  /**
   * SVG text of the circuit model (JSON text) as a schematic on the board, or null when the text
   * is not JSON or the model cannot be drawn.
   */
  renderSchematic(json: unknown, boardId: unknown): string | null;
  /** As renderSchematic, drawn as the parts on a breadboard below the board. */
  renderBreadboard(json: unknown, boardId: unknown): string | null;
  /** SVG text of the board with only its built-in LED: the picture of a circuit without parts. */
  emptyBoardPicture(boardId: unknown): string;
  /** The text with "&", "<" and ">" written as entities, for the content of an SVG text element. */
  escapeSvgText(text: string): string;
  /** The fill colour of an LED of this colour; red for a missing or unknown one. */
  ledFillColor(color: unknown): string;
  /** The wire colour of a net (JSON text) in the schematic. */
  schematicNetColor(netJson: unknown): string;
  /** The wire colour of a net (JSON text) on the breadboard. */
  breadboardNetColor(netJson: unknown): string;
  /** The longest fenced code block of a reply text, or null when it holds none with code in it. */
  extractCodeBlock(text: string): string | null;
  /** JSON text of the tutor's nine ToolSpecs ({name, description, parameters}) in sending order. */
  tutorTools(): string;
  /**
   * JSON text of the TutorAction ({kind, …fields}) for a tool call given as JSON text
   * ({name, args}), or null when the call fails its check (or is not JSON).
   */
  normalizeToolCall(callJson: unknown): string | null;
  /** Whether a TutorAction (JSON text) waits for the child's yes: true for run and clearCode. */
  needsConfirmation(actionJson: unknown): boolean;
  /**
   * The system prompt for a context record given as JSON text: {lang, profile ({name, age}) or
   * null, board ({name, vcc, adcMax}), courseName (null when no course is open), lessonTitle,
   * code, circuit (or null), lessons ([{id, title}]), saved ([{id, name}])}.
   */
  buildSystemPrompt(contextJson: unknown): string;
  /** The prompt that sends a failed circuit's errors (joined by "; ") back to the tutor. */
  circuitCorrectionPrompt(lang: unknown, errorsText: unknown): string;
  /** The prompt asking the tutor to greet the child after a lesson or course was opened. */
  openGreetingPrompt(lang: unknown, name: unknown): string;
  /**
   * JSON text of the board's lessons in their numbered order (the board found as boardById finds
   * it): id, stars, title, intro, parts and code (each {en, zh}), circuit (SVG) and circuitModel.
   */
  lessonsForBoard(boardId: unknown): string;
}

declare function createVoltwiseCore(moduleOverrides?: object): Promise<VoltwiseCore>;
export default createVoltwiseCore;
