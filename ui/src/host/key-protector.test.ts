// The desktop protector against a stand-in host on the page's message channel: what it sends and
// how it reads the answers.
import { beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { installStandInHost } from '../../test-support/stand-in-host';
import type { KeyProtector } from '../store/key-protection';

const { calls, answers, reset } = installStandInHost();
let hostKeyProtector: KeyProtector;

beforeAll(async () => {
  // The bridge looks for its host once, when it loads.
  ({ hostKeyProtector } = await import('./key-protector'));
});

beforeEach(reset);

describe('hostKeyProtector', () => {
  it('protects through the host and keeps only its reference', async () => {
    answers.protect_secret = () => ({ stored: 'vw-secret:1:service:00ff' });
    await expect(hostKeyProtector.protect('sk-live-42')).resolves.toBe('vw-secret:1:service:00ff');
    expect(calls.map(({ name, args }) => ({ name, args }))).toEqual([
      { name: 'protect_secret', args: { secret: 'sk-live-42' } },
    ]);
  });

  it('reveals a reference through the host, null when the host cannot', async () => {
    answers.reveal_secret = (args) => ({ secret: args.stored === 'vw-secret:1:sealed:QUJD' ? 'sk-live-42' : null });
    await expect(hostKeyProtector.reveal('vw-secret:1:sealed:QUJD')).resolves.toBe('sk-live-42');
    await expect(hostKeyProtector.reveal('vw-secret:1:service:gone')).resolves.toBeNull();
    expect(calls.map((call) => call.args)).toEqual([
      { stored: 'vw-secret:1:sealed:QUJD' },
      { stored: 'vw-secret:1:service:gone' },
    ]);
  });

  it('gives a key stored in clear by an older version back as it is, without asking the host', async () => {
    await expect(hostKeyProtector.reveal('sk-live-42')).resolves.toBe('sk-live-42');
    expect(calls).toEqual([]);
  });

  it('asks the host to forget keys: all, or all but the one stored', async () => {
    answers.forget_secrets = () => ({});
    await hostKeyProtector.forget();
    await hostKeyProtector.forget({ stored: 'vw-secret:1:service:00ff' });
    await hostKeyProtector.forget({ keep: 'vw-secret:1:service:0aaa' });
    expect(calls.map(({ name, args }) => ({ name, args }))).toEqual([
      { name: 'forget_secrets', args: {} },
      { name: 'forget_secrets', args: { stored: 'vw-secret:1:service:00ff' } },
      { name: 'forget_secrets', args: { keep: 'vw-secret:1:service:0aaa' } },
    ]);
  });

  it('passes a host failure on, so nothing is stored in clear instead', async () => {
    answers.protect_secret = () => new Error('the key cannot be kept safely on this computer');
    await expect(hostKeyProtector.protect('sk-live-42')).rejects.toThrow('the key cannot be kept safely on this computer');
  });
});
