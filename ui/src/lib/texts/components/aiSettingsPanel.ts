// Texts of AiSettingsPanel.
import { textTable } from '../table';

export const aiSettingsPanelText = textTable({
  hide: { en: 'Hide', de: 'Verbergen' },
  show: { en: 'Show', de: 'Anzeigen' },
  endpointPassword: {
    en: 'This address contains a password. Enter it without one: the key goes in the API key field.',
    de: 'Diese Adresse enthält ein Passwort. Gib sie ohne Passwort ein: Der Schlüssel gehört in das Feld API-Schlüssel.',
  },
  endpointPasswordSave: {
    en: 'The AI endpoint address contains a password. Remove it before saving.',
    de: 'Die Endpunkt-Adresse der KI enthält ein Passwort. Entferne es vor dem Speichern.',
  },
});
