// Texts of AiSettingsPanel.
import { textTable } from '../table';

export const aiSettingsPanelText = textTable({
  hide: { en: 'Hide', de: 'Verbergen' },
  show: { en: 'Show', de: 'Anzeigen' },
});
