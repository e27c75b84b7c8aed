// Exports the core module is gaining at the moment; removed once its own typings declare them.
import '@voltwise/core';

declare module '@voltwise/core' {
  interface VoltwiseCore {
    renderSchematic(json: string, boardId: unknown): string | null;
    renderBreadboard(json: string, boardId: unknown): string | null;
  }
}
