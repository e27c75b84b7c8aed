// The page's side of the one message channel to the desktop host.
//
// The host injects `window.__voltwiseHost` (with the relay URL it was built with) before any page
// script runs. The page posts each call, `{id, name, args}` as JSON text, to its own window as
// `{voltwiseCall: text}`; the host's own script (which page scripts cannot reach, and which runs
// only in the app's top-level document) passes it to the host. The host answers exactly once per
// id by calling `window.__voltwiseReply` with `{id, ok, value}`, where `value` is the result, or
// the failure text when `ok` is false. Events of the host's own (the board's serial output) come
// the same way, as `window.__voltwiseEvent({name, value})`, only to the document they were made
// for. In a plain browser (the web preview) `hostInfo()` is null.

export interface HostInfo {
  /** Base URL of the chat relay this build talks to. */
  relayUrl: string;
}

interface HostReply {
  id: number;
  ok: boolean;
  value: unknown;
}

interface HostEvent {
  name: string;
  value: unknown;
}

interface HostWindow {
  __voltwiseHost?: HostInfo;
  __voltwiseReply?: (reply: HostReply) => void;
  __voltwiseEvent?: (event: HostEvent) => void;
  __voltwiseClosing?: () => void;
  location: { origin: string };
  postMessage(message: { voltwiseCall: string }, targetOrigin: string): void;
}

const hostWindow = globalThis as unknown as HostWindow;

// Detected once: the host's script runs before ours, so the answer cannot change later.
const detected: HostInfo | null =
  typeof hostWindow.__voltwiseHost === 'object' ? hostWindow.__voltwiseHost : null;

export function hostInfo(): HostInfo | null {
  return detected;
}

const pending = new Map<number, { resolve(value: unknown): void; reject(error: Error): void }>();
let nextId = 1;

hostWindow.__voltwiseReply = (reply: HostReply) => {
  const waiter = pending.get(reply.id);
  if (!waiter) return;
  pending.delete(reply.id);
  if (reply.ok) waiter.resolve(reply.value);
  else waiter.reject(new Error(typeof reply.value === 'string' ? reply.value : String(reply.value)));
};

// The host calls `__voltwiseClosing` when the window is closing and waits until it returns (the
// page does not get a `pagehide` then), so what is written here is kept.
const closingHandlers = new Set<() => void>();
hostWindow.__voltwiseClosing = () => {
  for (const handler of closingHandlers) handler();
};

/** Runs `handler` when the desktop window closes; gives the function that stops it. */
export function onHostClosing(handler: () => void): () => void {
  closingHandlers.add(handler);
  return () => closingHandlers.delete(handler);
}

const eventHandlers = new Map<string, Set<(value: unknown) => void>>();
hostWindow.__voltwiseEvent = ({ name, value }: HostEvent) => {
  for (const handler of eventHandlers.get(name) ?? []) handler(value);
};

/** Runs `handler` with each event of this name the host sends; gives the function that stops it. */
export function onHostEvent(name: string, handler: (value: unknown) => void): () => void {
  const handlers = eventHandlers.get(name) ?? new Set();
  eventHandlers.set(name, handlers);
  handlers.add(handler);
  return () => handlers.delete(handler);
}

/** Calls a host command or facility; resolves with its value or rejects with the host's text. */
export function invoke<T>(name: string, args: Record<string, unknown> = {}): Promise<T> {
  if (!detected) {
    return Promise.reject(new Error('The desktop host is not available in the web preview.'));
  }
  const id = nextId++;
  return new Promise<T>((resolve, reject) => {
    pending.set(id, { resolve: resolve, reject });
    try {
      const voltwiseCall = JSON.stringify({ id, name, args });
      hostWindow.postMessage({ voltwiseCall }, hostWindow.location.origin);
    } catch (error) {
      // Arguments that cannot be sent (say, a cycle): no answer will ever come for this id.
      pending.delete(id);
      reject(error instanceof Error ? error : new Error(String(error)));
    }
  });
}
