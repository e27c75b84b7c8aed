// The whole local service for tests: a throw-away database with the migration, and the stand-in
// HTTP front door with the kid sign-in function behind it.
import { prepareDatabase } from './database.ts';
import { type Gateway, startGateway } from './gateway.ts';
import { startPostgres, type TempPostgres } from './postgres.ts';

export interface LocalStack extends Gateway {
  database: TempPostgres;
}

export async function startStack(): Promise<LocalStack> {
  const database = await startPostgres();
  try {
    await prepareDatabase(database);
    const gateway = await startGateway(database);
    return {
      ...gateway,
      database,
      close: async () => {
        await gateway.close();
        await database.stop();
      },
    };
  } catch (error) {
    await database.stop();
    throw error;
  }
}
