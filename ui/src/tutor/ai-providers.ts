// The AI providers the settings dialog offers. The relay client sends whatever provider id and
// model are stored without checking them against this table; `defaultModel` only pre-fills the
// model box when a provider is chosen.

export interface ProviderInfo {
  /** Sent to the relay as `provider`. */
  id: string;
  /** Shown in the settings dialog. */
  label: string;
  defaultModel: string;
}

/** In menu order; the first row is the settings dialog's default. */
export const aiProviders: readonly ProviderInfo[] = [
  { id: 'anthropic', label: 'Anthropic (Claude)', defaultModel: 'claude-sonnet-4-6' },
  { id: 'openai', label: 'OpenAI (GPT)', defaultModel: 'gpt-4o' },
  { id: 'google', label: 'Google (Gemini)', defaultModel: 'gemini-2.0-flash' },
  { id: 'mistral', label: 'Mistral', defaultModel: 'mistral-large-latest' },
  { id: 'groq', label: 'Groq', defaultModel: 'llama-3.3-70b-versatile' },
  { id: 'xai', label: 'xAI (Grok)', defaultModel: 'grok-2-latest' },
  { id: 'deepseek', label: 'DeepSeek', defaultModel: 'deepseek-chat' },
];
