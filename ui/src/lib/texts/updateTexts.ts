import { fill, type Params } from './table';

// The update toast's texts. They are English in both languages, as the
// toast's wording is.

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

export function updateText(key: UpdateTextKey, params?: Params): string {
  return fill(en[key], params);
}
