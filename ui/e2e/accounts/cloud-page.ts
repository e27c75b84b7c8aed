// Vitest global set-up for the account tests: starts the local cloud service (a throw-away
// PostgreSQL with the migration, behind the stand-in front door; see cloud/README.md), builds the
// page with accounts switched on against it, and serves that page under the desktop app's policy
// with the service's origin allowed.
import { spawn } from 'node:child_process';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { createInterface } from 'node:readline';
import type { TestProject } from 'vitest/node';
import { pagePolicy, serveFolder } from '../serve-page';

declare module 'vitest' {
  export interface ProvidedContext {
    cloudUrl: string;
    cloudAnonKey: string;
  }
}

const uiDir = resolve(import.meta.dirname, '../..');
const cloudDir = resolve(uiDir, '../cloud');

async function startCloud() {
  const child = spawn(process.execPath, ['--import', 'tsx', 'local/main.ts'], {
    cwd: cloudDir,
    stdio: ['pipe', 'pipe', 'inherit'],
  });
  const exited = new Promise<void>((done) => child.once('exit', () => done()));
  const firstLine = new Promise<string>((resolveLine, reject) => {
    createInterface({ input: child.stdout }).once('line', resolveLine);
    child.once('exit', (code) => reject(new Error(`The local cloud service stopped (exit ${code}).`)));
  });
  const { url, anonKey } = JSON.parse(await firstLine) as { url: string; anonKey: string };
  // Closing its stdin stops the service and removes its database.
  return { url, anonKey, stop: () => (child.stdin.end(), exited) };
}

async function buildPage(outDir: string, cloudUrl: string, anonKey: string): Promise<void> {
  const { build } = await import('vite');
  Object.assign(process.env, { VITE_CLOUD_URL: cloudUrl, VITE_CLOUD_ANON_KEY: anonKey, VITE_CHILD_LOGIN_URL: '' });
  await build({
    root: uiDir,
    configFile: join(uiDir, 'vite.config.ts'),
    logLevel: 'warn',
    build: { outDir, emptyOutDir: true },
  });
}

export default async function serveAccountsPage(project: TestProject) {
  const cloud = await startCloud();
  const outDir = await mkdtemp(join(tmpdir(), 'voltwise-accounts-page-'));
  try {
    await buildPage(outDir, cloud.url, cloud.anonKey);
    const served = await serveFolder(outDir, pagePolicy([cloud.url]));
    project.provide('pageUrl', served.url);
    project.provide('cloudUrl', cloud.url);
    project.provide('cloudAnonKey', cloud.anonKey);
    return async () => {
      await served.close();
      await cloud.stop();
      await rm(outDir, { recursive: true, force: true });
    };
  } catch (error) {
    await cloud.stop();
    await rm(outDir, { recursive: true, force: true });
    throw error;
  }
}
