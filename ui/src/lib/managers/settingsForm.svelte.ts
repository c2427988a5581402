// The settings dialog's save: the AI page first (its keys reach the keyring
// and its record is in force at once), then everything else in one hand-over.
// A second press while a save runs does nothing.
import type { AiSettings } from '../logic/aiSettings';
import { errorText } from '../logic/errors';
import type { SavedSettings } from '../logic/settings';

export interface SettingsFormDeps {
  saveAi: () => Promise<AiSettings>;
  onSaveAiSettings: (settings: AiSettings) => void;
  onSave: (values: SavedSettings) => Promise<void> | void;
  values: () => SavedSettings;
  // Why the values cannot be saved as they are, or empty.
  refusal?: () => string;
}

export class SettingsForm {
  saving = $state(false);
  error = $state('');

  constructor(private readonly deps: SettingsFormDeps) {}

  async save(): Promise<void> {
    if (this.saving) return;
    const refusal = this.deps.refusal?.() ?? '';
    this.error = refusal;
    if (refusal !== '') return;
    this.saving = true;
    try {
      const ai = await this.deps.saveAi();
      this.deps.onSaveAiSettings(ai);
      await this.deps.onSave(this.deps.values());
    } catch (failure) {
      this.error = errorText(failure);
    } finally {
      this.saving = false;
    }
  }
}
