// Texts of GitLfsDialog.
import { textTable } from '../table';

export const gitLfsDialogText = textTable({
  largeFileStorage: { en: 'Large file storage', de: 'Speicher für große Dateien' },
  check: { en: 'Check', de: 'Prüfen' },
  inspectingGitLfs: { en: 'Inspecting Git LFS…', de: 'Git LFS wird geprüft…' },
  n01Extension: { en: '01 · Extension', de: '01 · Erweiterung' },
  notFound: { en: 'Not found', de: 'Nicht gefunden' },
  bundledWithQuarn: { en: 'Bundled with Quarn', de: 'Mit Quarn gebündelt' },
  systemInstallation: { en: 'System installation', de: 'Systeminstallation' },
  n02Repository: { en: '02 · Repository', de: '02 · Repository' },
  active: { en: 'Active', de: 'Aktiv' },
  setupRequired: { en: 'Setup required', de: 'Einrichtung nötig' },
  n03Objects: { en: '03 · Objects', de: '03 · Objekte' },
  files: { en: ' files', de: ' Dateien' },
  fileOne: { en: ' file', de: ' Datei' },
  local: { en: ' local · ', de: ' lokal · ' },
  gitLfsCannotBe: { en: 'Git LFS cannot be started', de: 'Git LFS ist nicht ausführbar' },
  quarnNormallyIncludesGit: {
    en: 'Quarn normally includes Git LFS. Reinstall Quarn or install git-lfs system-wide, then restart the app.',
    de: 'Quarn liefert Git LFS normalerweise mit. Installiere Quarn erneut oder installiere git-lfs systemweit und starte die App neu.',
  },
  activateForThisRepository: {
    en: 'Activate for this repository',
    de: 'Für dieses Repository aktivieren',
  },
  configuresLocalCleanSmudge: {
    en: 'Configures local clean/smudge filters and installs the pre-push hook. Global Git settings remain unchanged.',
    de: 'Richtet lokale Clean-/Smudge-Filter ein und installiert den Pre-Push-Hook. Globale Git-Einstellungen bleiben unverändert.',
  },
  activateLfs: { en: 'Activate LFS', de: 'LFS aktivieren' },
  trackingRules: { en: 'Tracking rules', de: 'Tracking-Regeln' },
  patterns: { en: 'Patterns', de: 'Muster' },
  newPattern: { en: 'New pattern', de: 'Neues Muster' },
  lockable: { en: 'Lockable', de: 'Sperrbar' },
  readOnlyUntilLocked: { en: 'Read-only until locked', de: 'Schreibgeschützt bis gesperrt' },
  add: { en: 'Add', de: 'Hinzufügen' },
  noFilesAreTracked: {
    en: 'No files are tracked through LFS yet.',
    de: 'Noch keine Dateien über LFS getrackt.',
  },
  removePattern: { en: 'Remove pattern', de: 'Muster entfernen' },
  onlyPatternsFromThe: {
    en: 'Only patterns from the root .gitattributes can be removed here',
    de: 'Nur Muster aus der obersten .gitattributes lassen sich hier entfernen',
  },
  currentCheckout: { en: 'Current checkout', de: 'Aktueller Checkout' },
  lfsFiles: { en: 'LFS files', de: 'LFS-Dateien' },
  theCurrentCheckoutHas: {
    en: 'The current checkout has no LFS objects.',
    de: 'Der aktuelle Checkout hat keine LFS-Objekte.',
  },
  objectAvailableLocally: { en: 'Object available locally', de: 'Objekt lokal vorhanden' },
  lfsPointerOnly: { en: 'LFS pointer only', de: 'Nur LFS-Zeiger' },
  gitattributesRemainsANormal: {
    en: '.gitattributes remains a normal change and must be committed.',
    de: '.gitattributes bleibt eine normale Änderung und muss committet werden.',
  },
  pullObjects: { en: 'Pull objects', de: 'Objekte laden' },
});
