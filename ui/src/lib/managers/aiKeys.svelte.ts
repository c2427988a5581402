// The AI page's working state: the provider, models and endpoint being
// edited, and the three API keys, loaded from the keyring when the settings
// dialog opens and written back only when they changed. A key that could not
// be read is never overwritten or deleted.
import type { Caller } from '../api/commands';
import {
  AI_DEFAULTS,
  AI_KEY_USERNAME,
  AI_PROVIDERS,
  aiCredentialKey,
  type AiProvider,
  type AiSettings,
} from '../logic/aiSettings';
import { addressHoldsPassword } from '../logic/addresses';
import { errorText } from '../logic/errors';
import { aiSettingsPanelText } from '../texts/components/aiSettingsPanel';
import { currentLanguage, translate } from '../texts/i18n.svelte';
import type { Language } from '../texts/language';

export const ERROR_LINE_MS = 6000;

type Keys = Record<AiProvider, string>;
const noKeys = (): Keys => ({ openai: '', anthropic: '', custom: '' });

export class AiKeys {
  provider = $state<AiProvider>('openai');
  openaiModel = $state('');
  anthropicModel = $state('');
  customBaseUrl = $state('');
  customModel = $state('');
  keys = $state<Keys>(noKeys());
  keysLoading = $state(false);
  keysLoaded = $state(false);
  revealed = $state(false);
  error = $state('');
  #loaded: Keys = noKeys();
  #errorTimer: ReturnType<typeof setTimeout> | undefined;

  constructor(private readonly call: Caller) {}

  async start(settings: AiSettings): Promise<void> {
    this.provider = settings.provider;
    this.openaiModel = settings.openaiModel;
    this.anthropicModel = settings.anthropicModel;
    this.customBaseUrl = settings.customBaseUrl;
    this.customModel = settings.customModel;
    this.keysLoading = true;
    try {
      const stored = await Promise.all(
        AI_PROVIDERS.map((provider) => this.call('cred_load', { key: aiCredentialKey(provider) })),
      );
      const loaded = noKeys();
      AI_PROVIDERS.forEach((provider, index) => (loaded[provider] = stored[index]?.password ?? ''));
      this.#loaded = loaded;
      this.keys = { ...loaded };
      this.keysLoaded = true;
    } catch (failure) {
      this.showError(errorText(failure));
    } finally {
      this.keysLoading = false;
    }
  }

  // Each message stays 6 s unless a newer one replaces it first.
  showError(message: string): void {
    clearTimeout(this.#errorTimer);
    this.error = message;
    if (message === '') return;
    this.#errorTimer = setTimeout(() => {
      this.error = '';
      this.#errorTimer = undefined;
    }, ERROR_LINE_MS);
  }

  // The keys leave interface state with the dialog.
  dispose(): void {
    clearTimeout(this.#errorTimer);
    this.#errorTimer = undefined;
    this.keys = noKeys();
    this.#loaded = noKeys();
  }

  async #storeKey(provider: AiProvider): Promise<void> {
    const typed = this.keys[provider];
    if (typed === this.#loaded[provider]) return;
    if (!this.keysLoaded) throw new Error(translate('ai.keysNotLoaded'));
    const key = aiCredentialKey(provider);
    const trimmed = typed.trim();
    if (trimmed === '') await this.call('cred_delete', { key });
    else
      await this.call('cred_save', {
        key,
        username: AI_KEY_USERNAME,
        password: trimmed,
        mode: 'credentials',
      });
    this.#loaded[provider] = typed;
  }

  // Refused at the field and on save: the record would keep it in the clear.
  get endpointHoldsPassword(): boolean {
    return addressHoldsPassword(this.customBaseUrl);
  }

  // The record to store, after every changed key has reached the keyring.
  async saveSettings(language: Language = currentLanguage()): Promise<AiSettings> {
    // The field tells how to mend it; the dialog's alert line says why the
    // save was refused.
    if (this.endpointHoldsPassword)
      throw new Error(aiSettingsPanelText('endpointPasswordSave', undefined, language));
    if (this.keysLoading) {
      const message = translate('ai.waitForSettings', undefined, language);
      this.showError(message);
      throw new Error(message);
    }
    this.showError('');
    try {
      await Promise.all(AI_PROVIDERS.map((provider) => this.#storeKey(provider)));
    } catch (failure) {
      const message = errorText(failure);
      this.showError(message);
      throw new Error(message);
    }
    return {
      provider: this.provider,
      openaiModel: this.openaiModel.trim() || AI_DEFAULTS.openaiModel,
      anthropicModel: this.anthropicModel.trim() || AI_DEFAULTS.anthropicModel,
      customBaseUrl: this.customBaseUrl.trim(),
      customModel: this.customModel.trim(),
    };
  }
}
