// One installed implementation per port. Reaching a port before start-up installed it is a
// programming error, and the message names the call that was missed.
// Properties rather than methods: callers re-export them as plain functions.
export interface PortSlot<T> {
  set: (port: T) => void;
  get: () => T;
  /** The installed implementation, or undefined where running without one is allowed. */
  find: () => T | undefined;
}

export function portSlot<T>(portName: string, setterName: string, hint = ''): PortSlot<T> {
  let installed: T | undefined;
  return {
    set(port) {
      installed = port;
    },
    get() {
      if (installed === undefined) {
        throw new Error(`${portName} not set. Call ${setterName}() at startup${hint}.`);
      }
      return installed;
    },
    find: () => installed,
  };
}
