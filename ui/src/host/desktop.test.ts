// The desktop host's adapters against a stand-in host on the page's message channel: which
// commands they send with which arguments, and how they read the answers.
import { beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { installStandInHost, standInRelayUrl } from '../../test-support/stand-in-host';
import type { DesktopHost } from './desktop';

const { calls, answers, reset } = installStandInHost();
let desktop: DesktopHost;

beforeAll(async () => {
  // The bridge looks for its host once, when it loads.
  const found = (await import('./desktop')).desktopHost();
  if (!found) throw new Error('the stand-in host was not found');
  desktop = found;
});

beforeEach(reset);

const sent = () => calls.map(({ name, args }) => ({ name, args }));
const sketchFile = { name: 'Arduino sketch', extensions: ['ino'] };

describe('desktopHost', () => {
  it('names the relay the host was built with', () => {
    expect(desktop.relayUrl).toBe(standInRelayUrl);
  });
});

describe('the desktop app window', () => {
  const dialog = { name: 'save_dialog', args: { defaultPath: 'Blink.ino', filters: [sketchFile] } };

  it.each([
    ['writes the text to the file chosen in the dialog', '/home/kid/Blink.ino', [dialog, { name: 'save_text_file', args: { content: 'x' } }]],
    ['writes nothing when the dialog is cancelled', null, [dialog]],
  ])('%s', async (_, chosen, expected) => {
    answers.save_dialog = () => chosen;
    answers.save_text_file = () => null;
    await desktop.appWindow.saveTextFile('Blink.ino', 'x', sketchFile);
    expect(sent()).toEqual(expected);
  });

  it('fails with the host’s text when the file cannot be written', async () => {
    answers.save_dialog = () => '/home/kid/Blink.ino';
    answers.save_text_file = () => new Error('permission denied');
    await expect(desktop.appWindow.saveTextFile('Blink.ino', 'x', sketchFile)).rejects.toThrow('permission denied');
  });
});

describe('the desktop updater', () => {
  it('offers a newer version without its "v", and installs it by its handle before restarting', async () => {
    answers.update_check = () => ({ version: 'v0.4.0', currentVersion: '0.3.2', date: '', body: '', rawJson: {}, handle: 7 });
    answers.update_install = () => null;
    answers.restart = () => null;
    const offer = await desktop.updater.check();
    expect(offer?.version).toBe('0.4.0');
    await offer?.apply();
    expect(sent()).toEqual([
      { name: 'update_check', args: {} },
      { name: 'update_install', args: { handle: 7 } },
      { name: 'restart', args: {} },
    ]);
  });

  it('does not restart when installing fails', async () => {
    answers.update_check = () => ({ version: '0.4.0', currentVersion: '0.3.2', date: '', body: '', rawJson: {}, handle: 1 });
    answers.update_install = () => new Error('the package does not match its signature');
    const offer = await desktop.updater.check();
    await expect(offer?.apply()).rejects.toThrow('the package does not match its signature');
    expect(sent().map(({ name }) => name)).toEqual(['update_check', 'update_install']);
  });

  it('gives no offer when the host has none', async () => {
    answers.update_check = () => null;
    await expect(desktop.updater.check()).resolves.toBeNull();
  });

  it('tells the running version as the host reports it', async () => {
    answers.app_version = () => '0.3.2';
    await expect(desktop.updater.currentVersion()).resolves.toBe('0.3.2');
    expect(sent()).toEqual([{ name: 'app_version', args: {} }]);
  });
});

describe('the desktop toolchain', () => {
  it("hears the board's serial line from the host's events until it stops listening", () => {
    const heard: unknown[] = [];
    const stop = desktop.toolchain.watchSerial((event) => heard.push(event));
    const send = (name: string, value: unknown) =>
      (globalThis as unknown as { __voltwiseEvent(event: unknown): void }).__voltwiseEvent({ name, value });
    send('serialOpened', { port: '/dev/ttyACM0', speed: 9600 });
    send('serialLines', { lines: ['512'], missed: 2 });
    send('somethingElse', {});
    send('serialEnded', { reason: 'portGone', detail: 'Input/output error (os error 5)' });
    stop();
    send('serialLines', { lines: ['late'], missed: 0 });
    expect(heard).toEqual([
      { kind: 'opened', port: '/dev/ttyACM0', speed: 9600 },
      { kind: 'lines', lines: ['512'], missed: 2 },
      { kind: 'ended', reason: 'portGone', detail: 'Input/output error (os error 5)' },
    ]);
  });

  it('lists ports and runs a sketch with the request as the arguments', async () => {
    const port = { address: '/dev/ttyACM0', label: 'Mega', board: 'Arduino Mega', fqbn: 'arduino:avr:mega' };
    const request = { code: 'void setup(){}', fqbn: 'arduino:avr:mega', core: 'arduino:avr', coreIndexUrl: null, port: '/dev/ttyACM0' };
    answers.list_ports = () => [port];
    answers.run_sketch = () => 'uploaded';
    await expect(desktop.toolchain.listPorts()).resolves.toEqual([port]);
    await expect(desktop.toolchain.run(request)).resolves.toBe('uploaded');
    expect(sent()).toEqual([
      { name: 'list_ports', args: {} },
      { name: 'run_sketch', args: request },
    ]);
  });
});
