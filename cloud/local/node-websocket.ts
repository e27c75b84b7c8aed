// Node 20 has no WebSocket, which the Supabase client insists on at creation (for its realtime part,
// unused here). The edge runtime and newer Node have one; this fills the gap for local runs only.
import WebSocket from 'ws';

globalThis.WebSocket ??= WebSocket as unknown as typeof globalThis.WebSocket;
