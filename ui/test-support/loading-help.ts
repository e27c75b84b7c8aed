// The offline checks as the page's start hands them to the workspace: still loading, until the test
// lets them arrive.
import type { Help } from '../src/core';

export function loadingHelp(): { help: Promise<Help>; arrive(loaded: Help): void } {
  let arrive: (loaded: Help) => void = () => {};
  const help = new Promise<Help>((resolve) => (arrive = resolve));
  return { help, arrive };
}
