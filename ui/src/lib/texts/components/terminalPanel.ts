// Texts of TerminalPanel.
import { textTable } from '../table';

export const terminalPanelText = textTable({
  theShellHasEnded: {
    en: 'The shell has ended. Close and reopen the terminal to start a new one.',
    de: 'Die Shell wurde beendet. Terminal schließen und erneut öffnen startet eine neue.',
  },
});
