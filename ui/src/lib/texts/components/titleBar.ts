// Texts of TitleBar.
import { textTable } from '../table';

export const titleBarText = textTable({
  helpCtrl: { en: 'Help (Ctrl+/)', de: 'Hilfe (Ctrl+/)' },
  openHelp: { en: 'Open help', de: 'Hilfe öffnen' },
  settings: { en: 'Settings', de: 'Einstellungen' },
});
