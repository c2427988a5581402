// The one AI provider behind every AI feature: its stored record, and the
// arguments each AI command call is filled with. API keys live only in the
// keyring; they are read right before the call that needs them.
import type { Caller } from '../api/commands';
import {
  AI_DEFAULTS,
  type AiProvider,
  isRecord,
  readRaw,
  STORAGE,
  type StoredAiSettings,
  writeRaw,
} from './storage';

export type AiSettings = StoredAiSettings;
export { AI_DEFAULTS, type AiProvider };

export const AI_PROVIDERS: readonly AiProvider[] = ['openai', 'anthropic', 'custom'];
export const AI_KEY_USERNAME = 'api-key';

export const aiCredentialKey = (provider: AiProvider) => `ai:${provider}`;

export function loadAiSettings(): AiSettings {
  return STORAGE.aiSettings.read();
}

// Merged over what is stored, so fields this version does not know survive.
export function saveAiSettings(settings: AiSettings): void {
  const key = STORAGE.aiSettings.key;
  let stored: Record<string, unknown> = {};
  const raw = readRaw(key);
  if (raw !== null) {
    try {
      const parsed: unknown = JSON.parse(raw);
      if (isRecord(parsed)) stored = parsed;
    } catch {
      // Unreadable: start afresh.
    }
  }
  writeRaw(key, JSON.stringify({ ...stored, ...settings }));
}

export interface AiCommandArgs {
  provider: AiProvider;
  model: string;
  apiKey?: string;
  baseUrl?: string;
}

export function modelOf(settings: AiSettings): string {
  if (settings.provider === 'anthropic') return settings.anthropicModel;
  if (settings.provider === 'custom') return settings.customModel;
  return settings.openaiModel;
}

// The shared arguments of an AI command, from the settings in force now. The
// key is read anew for every call and lives only in the returned object.
export async function aiCommandArgs(settings: AiSettings, call: Caller): Promise<AiCommandArgs> {
  const provider = settings.provider;
  const stored = await call('cred_load', { key: aiCredentialKey(provider) });
  const args: AiCommandArgs = { provider, model: modelOf(settings) };
  if (stored?.password) args.apiKey = stored.password;
  if (provider === 'custom') args.baseUrl = settings.customBaseUrl;
  return args;
}
