// Texts of SubmoduleInitDialog.
import { textTable } from '../table';

export const submoduleInitDialogText = textTable({
  initializeSubmodules: { en: 'Initialize submodules?', de: 'Submodule initialisieren?' },
  pullComplete: { en: 'Pull complete', de: 'Pull abgeschlossen' },
  later: { en: 'Later', de: 'Später' },
  theseSubmodulesExistIn: {
    en: 'These submodules exist in the repository but have not been downloaded:',
    de: 'Diese Submodule gibt es im Repository, sie wurden aber noch nicht geladen:',
  },
  theRecordedCommitsWill: {
    en: 'The recorded commits will be downloaded, including nested submodules. Choosing Later keeps the badge on the Submodules button.',
    de: 'Die festgehaltenen Commits werden geladen, verschachtelte Submodule eingeschlossen. Mit „Später“ bleibt das Zeichen am Submodule-Knopf.',
  },
  initializeNow: { en: 'Initialize now', de: 'Jetzt initialisieren' },
});
