// A stand-in desktop host on the page's message channel, for the desktop adapters' unit tests: it
// records every call and answers it as the test says. Install it before the bridge loads: the
// bridge looks for its host once, when it loads.
import { expect } from 'vitest';

export interface HostCall {
  id: number;
  name: string;
  args: Record<string, unknown>;
}

export interface StandInHost {
  readonly calls: HostCall[];
  /** The host's answer to each command or facility: the value, or an Error for a failure. */
  readonly answers: Record<string, (args: Record<string, unknown>) => unknown>;
  /** Forgets the calls and the answers. */
  readonly reset: () => void;
}

export const standInRelayUrl = 'http://127.0.0.1:8787';

export function installStandInHost(): StandInHost {
  const host: StandInHost = {
    calls: [],
    answers: {},
    reset: () => {
      host.calls.length = 0;
      for (const name of Object.keys(host.answers)) delete host.answers[name];
    },
  };
  const page = globalThis as unknown as Record<string, unknown>;
  page.__voltwiseHost = { relayUrl: standInRelayUrl };
  page.location = { origin: 'voltwise://app' };
  page.postMessage = ({ voltwiseCall }: { voltwiseCall: string }, targetOrigin: string) => {
    expect(targetOrigin).toBe('voltwise://app');
    const call = JSON.parse(voltwiseCall) as HostCall;
    host.calls.push(call);
    const value = host.answers[call.name](call.args);
    const reply = page.__voltwiseReply as (reply: unknown) => void;
    queueMicrotask(() =>
      reply(value instanceof Error ? { id: call.id, ok: false, value: value.message } : { id: call.id, ok: true, value }),
    );
  };
  return host;
}
