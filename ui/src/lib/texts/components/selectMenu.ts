// Texts of SelectMenu: the defaults a caller may replace.
import { textTable } from '../table';

export const selectMenuText = textTable({
  placeholder: { en: 'Select an option', de: 'Option auswählen' },
  search: { en: 'Search…', de: 'Suchen…' },
  empty: { en: 'No results', de: 'Keine Ergebnisse' },
});
