// The language-model providers the relay can forward a turn to, as a table: id, the name a parent
// recognises in error texts, and how to build a model from a key and an optional endpoint.
import { createAnthropic } from "@ai-sdk/anthropic";
import { createDeepSeek } from "@ai-sdk/deepseek";
import { createGoogleGenerativeAI } from "@ai-sdk/google";
import { createGroq } from "@ai-sdk/groq";
import { createMistral } from "@ai-sdk/mistral";
import { createOpenAI } from "@ai-sdk/openai";
import { createOpenAICompatible } from "@ai-sdk/openai-compatible";
import { createXai } from "@ai-sdk/xai";
import type { LanguageModelV3 } from "@ai-sdk/provider";

export const providerIds = [
  "anthropic",
  "openai",
  "google",
  "mistral",
  "groq",
  "xai",
  "deepseek",
  "openai-compatible",
] as const;

export type ProviderId = (typeof providerIds)[number];

/** What every provider package is given: the key, an optional endpoint and the fetch to call it with. */
export interface ModelSettings {
  apiKey: string;
  baseURL: string | undefined;
  fetch: typeof fetch | undefined;
}

interface ProviderEntry {
  label: string;
  /** The local model server has no public endpoint, so it exists only once a base URL is set. */
  needsBaseUrl: boolean;
  create(settings: ModelSettings, modelId: string): LanguageModelV3;
}

// The key is always passed explicitly so that a provider package never falls back to a key it
// finds in the relay's own environment.
const providers: Record<ProviderId, ProviderEntry> = {
  anthropic: {
    label: "Anthropic",
    needsBaseUrl: false,
    create: (settings, modelId) => createAnthropic(settings)(modelId),
  },
  openai: {
    label: "OpenAI",
    needsBaseUrl: false,
    create: (settings, modelId) => createOpenAI(settings).chat(modelId),
  },
  google: {
    label: "Google",
    needsBaseUrl: false,
    create: (settings, modelId) => createGoogleGenerativeAI(settings)(modelId),
  },
  mistral: {
    label: "Mistral",
    needsBaseUrl: false,
    create: (settings, modelId) => createMistral(settings)(modelId),
  },
  groq: {
    label: "Groq",
    needsBaseUrl: false,
    create: (settings, modelId) => createGroq(settings)(modelId),
  },
  xai: {
    label: "xAI",
    needsBaseUrl: false,
    create: (settings, modelId) => createXai(settings)(modelId),
  },
  deepseek: {
    label: "DeepSeek",
    needsBaseUrl: false,
    create: (settings, modelId) => createDeepSeek(settings)(modelId),
  },
  "openai-compatible": {
    label: "the local model server",
    needsBaseUrl: true,
    create: (settings, modelId) =>
      createOpenAICompatible({ ...settings, name: "local", baseURL: settings.baseURL ?? "" }).chatModel(modelId),
  },
};

export function isProviderId(value: string): value is ProviderId {
  return (providerIds as readonly string[]).includes(value);
}

export function providerLabel(id: ProviderId): string {
  return providers[id].label;
}

export function providerNeedsBaseUrl(id: ProviderId): boolean {
  return providers[id].needsBaseUrl;
}

export function createModel(id: ProviderId, settings: ModelSettings, modelId: string): LanguageModelV3 {
  return providers[id].create(settings, modelId);
}
