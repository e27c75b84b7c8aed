// AIGatewayPort: one streamed chat turn with the tutor's model, through the chat relay.
import type { ToolSpec } from '../core';
import { portSlot } from './slot';

export type { ToolSpec };

export interface ChatMessage {
  role: 'user' | 'assistant';
  content: string;
}

export interface ChatRequest {
  system: string;
  messages: ChatMessage[];
  tools?: ToolSpec[];
}

export interface ToolCall {
  name: string;
  args: Record<string, unknown>;
}

export interface ChatResult {
  text: string;
  toolCalls: ToolCall[];
}

export interface AIGatewayPort {
  /** `onProgress` receives the whole reply text received so far, never a piece. */
  streamChat(request: ChatRequest, onProgress: (textSoFar: string) => void): Promise<ChatResult>;
}

const slot = portSlot<AIGatewayPort>('AIGatewayPort', 'setAIGateway');
export const setAIGateway = slot.set;
export const aiGateway = slot.get;
