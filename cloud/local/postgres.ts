// A throw-away PostgreSQL server for the tests: a fresh cluster in a temporary folder, reached only
// through a Unix socket in that folder, so parallel runs never meet. PostgreSQL refuses to run as
// root, so under root the cluster belongs to the system's `postgres` user.
import { execFile } from 'node:child_process';
import { chown, mkdtemp, readdir, readFile, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';
import pg from 'pg';

const run = promisify(execFile);
const PORT = 5432;
const SUPERUSER = 'postgres';

export interface TempPostgres {
  /** Connection settings for `user` (the superuser when not given). */
  connection(user?: string): pg.ClientConfig;
  /** Environment for `psql` and friends to reach the server as the superuser. */
  psqlEnv(): NodeJS.ProcessEnv;
  binDir: string;
  stop(): Promise<void>;
}

async function postgresBinDir(): Promise<string> {
  if (process.env.VOLTWISE_PG_BIN) return process.env.VOLTWISE_PG_BIN;
  const versions = (await readdir('/usr/lib/postgresql').catch(() => [] as string[]))
    .filter((name) => /^\d+$/.test(name))
    .sort((a, b) => Number(b) - Number(a));
  if (versions.length === 0) throw new Error('PostgreSQL is not installed (run tools/setup.sh).');
  return join('/usr/lib/postgresql', versions[0]!, 'bin');
}

/** Runs a server program as the cluster's owner: ourselves, or `postgres` when we are root. */
async function asOwner(program: string, args: string[]): Promise<void> {
  const root = process.getuid?.() === 0;
  const [file, fileArgs] = root ? ['runuser', ['-u', 'postgres', '--', program, ...args]] : [program, args];
  try {
    await run(file, fileArgs, { maxBuffer: 16 * 1024 * 1024 });
  } catch (error) {
    const { stderr } = error as { stderr?: string };
    throw new Error(`${program.split('/').pop()} failed: ${stderr?.trim() || String(error)}`);
  }
}

export async function startPostgres(): Promise<TempPostgres> {
  const binDir = await postgresBinDir();
  const folder = await mkdtemp(join(tmpdir(), 'voltwise-pg-'));
  if (process.getuid?.() === 0) {
    const { stdout } = await run('id', ['-u', 'postgres']);
    const { stdout: group } = await run('id', ['-g', 'postgres']);
    await chown(folder, Number(stdout), Number(group));
  }
  const data = join(folder, 'data');
  const stop = async () => {
    await asOwner(join(binDir, 'pg_ctl'), ['stop', '-D', data, '-m', 'immediate', '-s']).catch(() => {});
    await rm(folder, { recursive: true, force: true });
  };
  try {
    await asOwner(join(binDir, 'initdb'), [
      '-D', data, '-U', SUPERUSER, '--auth=trust', '-E', 'UTF8', '--locale=C', '--no-sync', '-N',
    ]);
    const options = `-k ${folder} -p ${PORT} -c listen_addresses= -c fsync=off -c full_page_writes=off`;
    await asOwner(join(binDir, 'pg_ctl'), [
      'start', '-D', data, '-w', '-t', '120', '-s', '-l', join(folder, 'server.log'), '-o', options,
    ]).catch(async (error: Error) => {
      const log = await readFile(join(folder, 'server.log'), 'utf8').catch(() => '');
      throw new Error(`${error.message}\n${log}`);
    });
  } catch (error) {
    await stop();
    throw error;
  }
  return {
    binDir,
    connection: (user = SUPERUSER) => ({ host: folder, port: PORT, user, database: 'postgres' }),
    psqlEnv: () => ({ ...process.env, PGHOST: folder, PGPORT: String(PORT), PGUSER: SUPERUSER, PGDATABASE: 'postgres' }),
    stop,
  };
}
