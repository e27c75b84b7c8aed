// Brings a fresh server to what a hosted project has after deployment: the platform stand-in,
// every migration in order, and a random PIN pepper in the Vault stand-in.
import { randomBytes } from 'node:crypto';
import { readdir, readFile } from 'node:fs/promises';
import { join } from 'node:path';
import pg from 'pg';
import type { TempPostgres } from './postgres.ts';

const migrations = join(import.meta.dirname, '../supabase/migrations');

export async function prepareDatabase(server: TempPostgres, extraSql: string[] = []): Promise<void> {
  const client = new pg.Client(server.connection());
  await client.connect();
  try {
    await client.query(await readFile(join(import.meta.dirname, 'platform.sql'), 'utf8'));
    for (const file of (await readdir(migrations)).filter((name) => name.endsWith('.sql')).sort()) {
      await client.query(await readFile(join(migrations, file), 'utf8')).catch((error: Error) => {
        throw new Error(`Migration ${file}: ${error.message}`);
      });
    }
    await client.query(`insert into vault.secrets (name, secret) values ('pin_pepper', $1)`, [
      randomBytes(32).toString('hex'),
    ]);
    for (const sql of extraSql) await client.query(sql);
  } finally {
    await client.end();
  }
}
