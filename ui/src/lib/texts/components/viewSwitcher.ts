// Texts of ViewSwitcher.
import { textTable } from '../table';

export const viewSwitcherText = textTable({
  mainNavigation: { en: 'Main navigation', de: 'Hauptnavigation' },
  openRepositories: { en: 'Open repositories', de: 'Geöffnete Repositories' },
  close: { en: 'Close {name}', de: '{name} schließen' },
  openRepositoryFolder: { en: 'Open repository folder', de: 'Repository-Ordner öffnen' },
  switchWorkspace: { en: 'Switch workspace', de: 'Workspace wechseln' },
});
