// Decides who answers a request: the learner's own provider, model and key when all three were
// sent, otherwise the relay's built-in default (limited to its allow-listed models).
import type { ChatRequest } from "./chat-request.ts";
import type { RelayConfig } from "./config.ts";
import { isProviderId, providerLabel, providerNeedsBaseUrl, type ProviderId } from "./providers.ts";
import { RelayError } from "./relay-error.ts";

export interface ChosenModel {
  provider: ProviderId;
  model: string;
  apiKey: string;
  builtIn: boolean;
}

export function chooseModel(request: ChatRequest, config: RelayConfig): ChosenModel {
  const { provider, model, apiKey } = request;
  if (provider && model && apiKey) {
    if (!isProviderId(provider) || (providerNeedsBaseUrl(provider) && !config.baseUrls[provider])) {
      throw new RelayError(
        400,
        `this relay doesn't know the AI provider “${provider}” — choose another one in settings`,
      );
    }
    // The operator's own server (a local model server, a proxy) may not check keys: a made-up key
    // would get the operator's AI for free.
    if (config.baseUrls[provider] && !config.learnerKeysToBaseUrls) {
      throw new RelayError(
        400,
        `this relay can't take your own key for ${providerLabel(provider)} — choose another provider in settings`,
      );
    }
    return { provider, model, apiKey, builtIn: false };
  }
  const builtIn = config.builtIn;
  if (!builtIn) {
    throw new RelayError(
      503,
      "there is no built-in AI here yet — choose an AI provider and add its API key in settings",
    );
  }
  if (provider && provider !== builtIn.provider) {
    const name = isProviderId(provider) ? providerLabel(provider) : `“${provider}”`;
    throw new RelayError(400, `the built-in AI doesn't use ${name} — add your own API key in settings to use it`);
  }
  if (model && !builtIn.allowedModels.includes(model)) {
    throw new RelayError(
      400,
      `the built-in AI can't use the model “${model}” — add your own API key in settings to use it`,
    );
  }
  return { provider: builtIn.provider, model: model ?? builtIn.model, apiKey: builtIn.apiKey, builtIn: true };
}
