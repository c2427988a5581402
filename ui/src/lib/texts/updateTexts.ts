// The update toast's texts, German only when the language is exactly "de".

const en = {
  region: 'Quarn update',
  kicker: 'Quarn update · {version}',
  'version.both': '{current} → {offered}',
  'version.offered': 'Version {version}',
  'version.unknown': 'New version',
  'title.available': 'Update available',
  'title.downloading': 'Installing update',
  'title.installed': 'Update installed',
  'title.error': 'Update failed',
  'body.available': 'Do you want to install this version now?',
  'body.downloading': 'Download and installation are running in the background.',
  'body.installed': 'Restart Quarn to use the new version.',
  'body.error': 'The update could not be installed.',
  'progress.complete': '100% complete',
  'progress.percent': '{value}%',
  'progress.waiting': 'Waiting for download size',
  later: 'Later',
  install: 'Install',
  installing: 'Installing',
  gotIt: 'Got it',
  close: 'Close',
  tryAgain: 'Try again',
};

export type UpdateTextKey = keyof typeof en;

const de: Record<UpdateTextKey, string> = {
  region: 'Quarn-Update',
  kicker: 'Quarn-Update · {version}',
  'version.both': '{current} → {offered}',
  'version.offered': 'Version {version}',
  'version.unknown': 'Neue Version',
  'title.available': 'Update verfügbar',
  'title.downloading': 'Update wird installiert',
  'title.installed': 'Update installiert',
  'title.error': 'Update fehlgeschlagen',
  'body.available': 'Möchtest du diese Version jetzt installieren?',
  'body.downloading': 'Download und Installation laufen im Hintergrund.',
  'body.installed': 'Starte Quarn neu, um die neue Version zu verwenden.',
  'body.error': 'Das Update konnte nicht installiert werden.',
  'progress.complete': '100 % abgeschlossen',
  'progress.percent': '{value} %',
  'progress.waiting': 'Warte auf die Downloadgröße',
  later: 'Später',
  install: 'Installieren',
  installing: 'Wird installiert',
  gotIt: 'Verstanden',
  close: 'Schließen',
  tryAgain: 'Erneut versuchen',
};

export function updateText(
  language: string,
  key: UpdateTextKey,
  params: Record<string, string | number> = {},
): string {
  const template = (language === 'de' ? de : en)[key];
  return template.replace(/\{(\w+)\}/g, (whole, name: string) =>
    name in params ? String(params[name]) : whole,
  );
}
