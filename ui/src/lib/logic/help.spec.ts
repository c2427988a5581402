import { describe, expect, it } from 'vitest';
import { HANDBOOK_DE } from '../texts/handbook/de';
import { HANDBOOK_EN } from '../texts/handbook/en';
import {
  helpResult,
  indexHandbook,
  noteKind,
  resultCount,
  sectionNumber,
  type HelpTopic,
} from './help';

const shape = (topics: HelpTopic[]) =>
  topics.map((topic) => [topic.id, topic.sections.map((section) => section.id)]);

describe('the handbook', () => {
  it('has the same topic and section ids in the same order in both languages', () => {
    expect(shape(HANDBOOK_DE)).toEqual(shape(HANDBOOK_EN));
  });

  it('holds 55 sections in ten topics with their counts', () => {
    expect(HANDBOOK_EN.map((topic) => [topic.id, topic.sections.length])).toEqual([
      ['start', 5],
      ['app', 15],
      ['basics', 6],
      ['branches', 8],
      ['remote', 5],
      ['lfs', 4],
      ['troubleshooting', 5],
      ['shortcuts', 1],
      ['workflows', 3],
      ['reference', 3],
    ]);
    expect(HANDBOOK_EN.flatMap((topic) => topic.sections)).toHaveLength(55);
  });

  it('uses the German topic labels', () => {
    expect(HANDBOOK_DE.map((topic) => topic.label)).toEqual([
      'Erste Schritte',
      'Arbeiten mit Quarn',
      'Git-Grundlagen',
      'Branches & Merges',
      'Remote & Sync',
      'Git LFS',
      'Probleme lösen',
      'Tastenkürzel',
      'Praxis-Workflows',
      'Referenz & Glossar',
    ]);
  });

  it('lists every global shortcut with the macOS note', () => {
    const section = HANDBOOK_EN.find((topic) => topic.id === 'shortcuts')?.sections[0];
    expect(section?.commands).toEqual([
      { command: 'Ctrl + /', description: 'Open this help center' },
      {
        command: 'Ctrl + 1 … 4',
        description: 'Switch between Dashboard, Repositories, Pull Requests and Issues & Boards',
      },
      { command: 'Ctrl + `', description: 'Show or hide the terminal inside the repository view' },
      {
        command: 'Ctrl + A',
        description: 'Select every file in the focused status list (Unstaged or Staged)',
      },
      {
        command: 'Escape',
        description:
          'Close the current overlay or dialog – in the status list, clear the current selection',
      },
      { command: 'Tab / Shift + Tab', description: 'Move between controls' },
      { command: 'Enter / Space', description: 'Activate the focused control' },
    ]);
    expect(section?.note).toBe('On macOS, you can generally use Command instead of Ctrl.');
    const german = HANDBOOK_DE.find((topic) => topic.id === 'shortcuts')?.sections[0];
    expect(german?.commands?.map((row) => row.command)).toEqual(
      section?.commands?.map((row) => row.command),
    );
  });

  it('gives each section the same kind of note in both languages', () => {
    const kinds = (topics: HelpTopic[]) =>
      topics.flatMap((topic) =>
        topic.sections.map((section) => (section.note ? noteKind(section.note) : 'none')),
      );
    expect(kinds(HANDBOOK_DE)).toEqual(kinds(HANDBOOK_EN));
  });

  it('tells how the program is really installed: built from its sources', () => {
    const section = HANDBOOK_EN[1].sections.find(({ id }) => id === 'app-package-updates');
    expect(section?.title).toBe('Install and update Quarn from its sources');
    const all = JSON.stringify([section, HANDBOOK_DE[1].sections.at(-1)]);
    expect(all).not.toMatch(/pacman|makepkg|AUR|quarn-desktop/);
  });
});

describe('help search', () => {
  const index = indexHandbook(HANDBOOK_EN, 'en');
  const search = (query: string, selected = 'start') =>
    helpResult(HANDBOOK_EN, index, selected, query, 'en');

  it('without a query shows the selected topic, else the first', () => {
    expect(search('  ', 'lfs').map((group) => group.topic.id)).toEqual(['lfs']);
    expect(search('', 'gone').map((group) => group.topic.id)).toEqual(['start']);
  });

  it('matches a phrase with its blank, not its words apart', () => {
    const phrase = search('force push');
    const ids = phrase.flatMap((group) => group.sections.map((section) => section.id));
    expect(ids).toContain('remote-force');
    for (const group of phrase)
      for (const section of group.sections) expect(index.get(section)).toContain('force push');
    expect(resultCount(search('push force'))).toBe(0);
  });

  it('keeps topics in order and numbers each group from 01', () => {
    const groups = search('Reflog');
    // Third in its topic and second in its topic, yet each first shown.
    expect(groups.map((group) => [group.topic.id, group.sections[0].id, sectionNumber(0)])).toEqual(
      [
        ['start', 'start-safety', '01'],
        ['troubleshooting', 'trouble-reflog', '01'],
      ],
    );
    expect(sectionNumber(11)).toBe('12');
  });

  it('searches the German handbook in German', () => {
    const german = indexHandbook(HANDBOOK_DE, 'de');
    const found = helpResult(HANDBOOK_DE, german, 'start', 'VERLORENE COMMITS', 'de');
    expect(found.flatMap((group) => group.sections.map((section) => section.id))).toContain(
      'trouble-reflog',
    );
  });
});

describe('note kinds', () => {
  it.each([
    ['Caution: this loses work.', 'warning'],
    ['Do not delete it.', 'warning'],
    ['Vorsicht: Datenverlust.', 'warning'],
    ['Rebase rewrites commits.', 'warning'],
    ['Reflog entries expire.', 'tip'],
    ['Tip: caution later in the text.', 'tip'],
  ])('%s is a %s', (note, kind) => {
    expect(noteKind(note)).toBe(kind);
  });
});
