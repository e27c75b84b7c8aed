// Runs every pgTAP file in test/sql against a fresh database with the migration applied; each file
// is one test and reports every failing assertion with its description.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { readdir } from 'node:fs/promises';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { promisify } from 'node:util';
import { prepareDatabase } from '../local/database.ts';
import { startPostgres, type TempPostgres } from '../local/postgres.ts';

const run = promisify(execFile);
const sqlDir = join(import.meta.dirname, 'sql');
let server: TempPostgres;

before(async () => {
  server = await startPostgres();
  await prepareDatabase(server, ['create extension pgtap']);
});
after(() => server?.stop());

for (const file of (await readdir(sqlDir)).filter((name) => name.endsWith('.test.sql')).sort()) {
  test(file, async () => {
    const { stdout } = await run(
      join(server.binDir, 'psql'),
      ['-X', '-q', '-A', '-t', '-v', 'ON_ERROR_STOP=1', '-f', join(sqlDir, file)],
      { env: server.psqlEnv(), maxBuffer: 16 * 1024 * 1024 },
    ).catch((error: { stderr?: string; stdout?: string }) => {
      throw new Error(`psql failed:\n${error.stdout ?? ''}\n${error.stderr ?? ''}`);
    });
    const lines = stdout.split('\n');
    const planned = Number(/^1\.\.(\d+)$/m.exec(stdout)?.[1] ?? NaN);
    const results = lines.filter((line) => /^(not )?ok \d+/.test(line));
    const failures = lines.filter((line) => line.startsWith('not ok'));
    assert.deepEqual(failures, [], stdout);
    assert.equal(results.length, planned, `planned ${planned} assertions, ran ${results.length}`);
  });
}
