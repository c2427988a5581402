// Texts of the settings dialog and the analytics notice. The dialog follows
// the language being chosen in it at once, so it picks from these pairs by
// its working language rather than the page's.
import { type TextPair, textTable } from './table';

const TEXTS = {
  title: ['Settings', 'Einstellungen'],
  subtitle: ['Make Quarn fit your workflow', 'Passe Quarn an deine Arbeitsweise an'],
  close: ['Close', 'Schließen'],
  closeLabel: ['Close settings', 'Einstellungen schließen'],
  sections: ['Settings sections', 'Einstellungsbereiche'],
  generalTitle: ['General', 'Allgemein'],
  generalCaption: ['Appearance & behavior', 'Darstellung & Verhalten'],
  toolsTitle: ['External tools', 'Externe Programme'],
  toolsCaption: ['Editor, diff & terminal', 'Editor, Diff & Terminal'],
  integrationsTitle: ['Integrations', 'Integrationen'],
  integrationsCaption: [
    'GitHub, GitLab, Azure DevOps & Gitea',
    'GitHub, GitLab, Azure DevOps & Gitea',
  ],
  aiTitle: ['Artificial intelligence', 'Künstliche Intelligenz'],
  aiCaption: ['Commits, Reviews & Pull Requests', 'Commits, Reviews & Pull Requests'],
  noteKeychain: [
    'Tokens are stored securely in the operating system keychain.',
    'Tokens werden sicher im Schlüsselbund des Betriebssystems gespeichert.',
  ],
  noteShell: [
    'Tool arguments are passed directly without an extra shell.',
    'Programmargumente werden direkt übergeben, ohne zusätzliche Shell.',
  ],
  footer: [
    'Changes are applied only after saving.',
    'Änderungen werden erst beim Speichern übernommen.',
  ],
  cancel: ['Cancel', 'Abbrechen'],
  save: ['Save changes', 'Änderungen speichern'],
  saving: ['Saving…', 'Speichern…'],
  aiHeading: ['AI settings', 'KI-Einstellungen'],
  aiIntro: [
    'Shared provider for commits, reviews and PR descriptions.',
    'Gemeinsamer Anbieter für Commits, Reviews und PR-Beschreibungen.',
  ],
  integrationsHeading: ['Integrations', 'Integrationen'],
  integrationsIntro: [
    'Connect Quarn to your Git hosting services.',
    'Verbinde Quarn mit deinen Git-Hosting-Diensten.',
  ],
  generalHeading: ['General', 'Allgemein'],
  generalIntro: [
    'Appearance, language, and background behavior.',
    'Darstellung, Sprache und Verhalten im Hintergrund.',
  ],
  theme: ['Theme', 'Farbschema'],
  themeCaption: ['Match your environment.', 'Passend zu deiner Umgebung.'],
  themeSystem: ['System', 'System'],
  themeLight: ['Light', 'Hell'],
  themeDark: ['Dark', 'Dunkel'],
  design: ['Design style', 'Designstil'],
  designCaption: [
    'Current, classic, or designed by you.',
    'Aktuell, klassisch oder von dir gestaltet.',
  ],
  designModern: ['Modern', 'Modern'],
  designClassic: ['Classic', 'Klassisch'],
  designCustom: ['Custom', 'Eigenes'],
  generator: ['Theme generator', 'Farbschema-Generator'],
  generatorCaption: ['Create your own color profile.', 'Erstelle dein eigenes Farbprofil.'],
  reset: ['Reset', 'Zurücksetzen'],
  preview: ['Preview', 'Vorschau'],
  background: ['Background', 'Hintergrund'],
  surface: ['Surface', 'Fläche'],
  accent: ['Accent', 'Akzent'],
  text: ['Text', 'Text'],
  generatorNote: [
    'The colors are applied across the interface when you save.',
    'Die Farben gelten in der ganzen Oberfläche, sobald du speicherst.',
  ],
  language: ['Language', 'Sprache'],
  languageCaption: ['Language used by the interface.', 'Sprache der Oberfläche.'],
  languageEn: ['EN · English', 'EN · English'],
  languageDe: ['DE · Deutsch', 'DE · Deutsch'],
  refresh: ['Repository refresh', 'Repository-Aktualisierung'],
  refreshCaption: [
    'Keep the working tree and remotes current.',
    'Arbeitsverzeichnis und Remotes aktuell halten.',
  ],
  refreshSwitch: ['Refresh automatically', 'Automatisch aktualisieren'],
  refreshNote: [
    'Periodically check branch state and working-tree changes.',
    'Prüft regelmäßig den Branch-Stand und Änderungen im Arbeitsverzeichnis.',
  ],
  privacy: ['Privacy', 'Datenschutz'],
  privacyCaption: [
    'Anonymous product and error diagnostics.',
    'Anonyme Produkt- und Fehlerdiagnose.',
  ],
  privacySwitch: ['Allow anonymous analytics', 'Anonyme Analysen erlauben'],
  privacyNote: [
    'No paths, remotes, branches, diffs, credentials, or source code.',
    'Keine Pfade, Remotes, Branches, Diffs, Zugangsdaten oder Quellcode.',
  ],
  show: ['Show', 'Anzeigen'],
  hide: ['Hide', 'Verbergen'],
  addressPassword: [
    'The server address of {label} contains a password. Remove it before saving.',
    'Die Server-Adresse von {label} enthält ein Passwort. Entferne es vor dem Speichern.',
  ],
} as const satisfies Record<string, readonly [string, string]>;

export type SettingsTextKey = keyof typeof TEXTS;

// Read like every text table; the dialog passes its working language.
export const settingsText = textTable(
  Object.fromEntries(Object.entries(TEXTS).map(([key, [en, de]]) => [key, { en, de }])) as Record<
    SettingsTextKey,
    TextPair
  >,
);
