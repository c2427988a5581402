// Texts of the settings dialog's tools page, picked by the dialog's working
// language like the rest of the dialog.
import type { ToolKind, ToolStatus } from '../logic/tools';
import { type TextPair, textTable } from './table';

const TEXTS = {
  heading: ['External tools', 'Externe Programme'],
  detectedSuffix: [' installed applications detected.', ' installierte Anwendungen erkannt.'],
  detectionUnavailable: [
    'Automatic detection is unavailable in this environment.',
    'Die automatische Erkennung ist in dieser Umgebung nicht verfügbar.',
  ],
  detectAgain: ['Detect again', 'Erneut erkennen'],
  detecting: ['Detecting…', 'Erkenne…'],
  categories: ['Tool category', 'Programmkategorie'],
  available: ['available', 'verfügbar'],
  unavailable: ['not available', 'nicht verfügbar'],
  defaultLabel: ['Default', 'Standard'],
  builtInDefault: ['Quarn · built in', 'Quarn · integriert'],
  useWhenOpening: ['Use when opening', 'Beim Öffnen verwenden'],
  builtInView: ['Built-in view', 'Integrierte Ansicht'],
  externalApplication: ['External application', 'Externe Anwendung'],
  customApplication: ['Custom application', 'Eigene Anwendung'],
  defaultApplicationFor: ['Default application for ', 'Standardanwendung für '],
  groupInstalled: ['Installed', 'Installiert'],
  installedPrefix: ['Installed - ', 'Installiert - '],
  groupOthers: ['Other supported applications', 'Weitere unterstützte Anwendungen'],
  chooseCustom: ['Choose a custom application...', 'Eigene Anwendung wählen...'],
  selectionNote: [
    'This selection is saved and used for every matching action.',
    'Diese Auswahl wird gespeichert und für jede passende Aktion verwendet.',
  ],
  howToOpen: ['How to open it', 'So öffnest du es'],
  advanced: ['Application path and arguments', 'Anwendungspfad und Argumente'],
  applicationPath: ['Application path', 'Anwendungspfad'],
  chooseApplication: ['Choose application', 'Anwendung wählen'],
  argumentsLabel: ['Arguments · one per line', 'Argumente · eines pro Zeile'],
  placeholders: ['Available placeholders', 'Verfügbare Platzhalter'],
} as const satisfies Record<string, readonly [string, string]>;

export type ToolTextKey = keyof typeof TEXTS;

const KIND_TEXTS: Record<
  ToolKind,
  {
    name: readonly [string, string];
    description: readonly [string, string];
    howTo: readonly [string, string];
  }
> = {
  editor: {
    name: ['Editor', 'Editor'],
    description: [
      'Opens repositories and individual files for editing.',
      'Öffnet Repositories und einzelne Dateien zum Bearbeiten.',
    ],
    howTo: [
      'Use the repository toolbar or the code button in the file explorer.',
      'Über die Repository-Werkzeugleiste oder den Code-Knopf im Datei-Explorer.',
    ],
  },
  diff: {
    name: ['Diff tool', 'Diff-Programm'],
    description: [
      'Compares a working file with its version from HEAD.',
      'Vergleicht eine Arbeitsdatei mit ihrer Version aus HEAD.',
    ],
    howTo: [
      'Select a file in Explorer and click the compare button, or right-click the file.',
      'Wähle im Explorer eine Datei und klicke auf den Vergleichsknopf, oder klicke die Datei mit der rechten Maustaste an.',
    ],
  },
  merge: {
    name: ['Merge tool', 'Merge-Programm'],
    description: [
      'Passes base, current, incoming, and result to a three-way merger.',
      'Übergibt Basis, aktuelle, eingehende Version und Ergebnis an ein Drei-Wege-Merge-Programm.',
    ],
    howTo: [
      'Open Resolve conflicts and start this merge tool from the conflict view.',
      'Öffne „Konflikte lösen“ und starte dieses Merge-Programm aus der Konfliktansicht.',
    ],
  },
  terminal: {
    name: ['Terminal', 'Terminal'],
    description: [
      'Starts a shell directly in the repository directory.',
      'Startet eine Shell direkt im Repository-Verzeichnis.',
    ],
    howTo: [
      'Use the terminal button in the repository toolbar.',
      'Über den Terminal-Knopf in der Repository-Werkzeugleiste.',
    ],
  },
  fileManager: {
    name: ['File manager', 'Dateimanager'],
    description: [
      'Opens the repository in your preferred file manager.',
      'Öffnet das Repository in deinem bevorzugten Dateimanager.',
    ],
    howTo: [
      'Use the folder button in the repository toolbar.',
      'Über den Ordner-Knopf in der Repository-Werkzeugleiste.',
    ],
  },
};

const STATUS_TEXTS: Record<ToolStatus, readonly [string, string]> = {
  manual: ['Manually configured', 'Manuell eingerichtet'],
  missing: ['Application path missing', 'Anwendungspfad fehlt'],
  available: ['Installed and available', 'Installiert und verfügbar'],
  undetected: ['Not automatically detected', 'Nicht automatisch erkannt'],
};

const pick = (language: string, pair: readonly [string, string]) =>
  language === 'de' ? pair[1] : pair[0];

// Read like every text table; the settings dialog passes its working language.
export const toolText = textTable(
  Object.fromEntries(Object.entries(TEXTS).map(([key, [en, de]]) => [key, { en, de }])) as Record<
    ToolTextKey,
    TextPair
  >,
);

export const kindText = (
  language: string,
  kind: ToolKind,
  field: 'name' | 'description' | 'howTo',
) => pick(language, KIND_TEXTS[kind][field]);

export const statusText = (language: string, status: ToolStatus) =>
  pick(language, STATUS_TEXTS[status]);

// The title of the native picker for the kind's program.
export const chooserTitle = (language: string, kind: ToolKind) =>
  language === 'de'
    ? `${kindText(language, kind, 'name')} wählen`
    : `Choose ${kindText(language, kind, 'name')}`;

// The desktop's own programs have no product name: their catalogue labels
// are said in the interface language; product names stay as they are.
const SYSTEM_NAMES: Record<string, string> = {
  'System terminal': 'System-Terminal',
  'System file manager': 'System-Dateimanager',
};
export const toolName = (language: string, name: string) =>
  language === 'de' ? (SYSTEM_NAMES[name] ?? name) : name;
