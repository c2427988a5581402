// One keystroke of the command palette over a large repository: 100,000
// files, 2,000 branches and 5,000 loaded commits, with the search texts built
// once beforehand as the palette does. Budget: one frame (16 ms).
import { bench, describe } from 'vitest';
import type { CommitInfo, GitBranch, RepositoryFileEntry } from '../api/types';
import {
  actionEntries,
  branchEntries,
  commitEntries,
  describe as describeItem,
  fileEntries,
  filterEntries,
} from './palette';

const files: RepositoryFileEntry[] = Array.from({ length: 100_000 }, (_, n) => ({
  path: `packages/module-${n % 400}/src/component-${n}/${n % 7 === 0 ? 'README.md' : `file-${n}.ts`}`,
  tracked: true,
  status: null,
}));
const branches: GitBranch[] = Array.from({ length: 2_000 }, (_, n) => ({
  name: n % 2 === 0 ? `feature/ticket-${n}` : `origin/feature/ticket-${n}`,
  current: n === 0,
  remote: n % 2 === 1,
  upstream: null,
}));
const commits: CommitInfo[] = Array.from({ length: 5_000 }, (_, n) => ({
  hash: n.toString(16).padStart(40, '0'),
  short_hash: n.toString(16).padStart(7, '0'),
  summary: `Change number ${n} in module ${n % 400}`,
  author_name: `Author ${n % 50}`,
  author_email: `author${n % 50}@example.com`,
  date: '2026-01-01T00:00:00Z',
  refs: [],
  parents: [],
  files: [],
  has_note: false,
}));

const lists = [
  actionEntries('en'),
  branchEntries(branches),
  fileEntries(files),
  commitEntries(commits),
];
const state = {
  language: 'en' as const,
  hasRepository: true,
  isBusy: false,
  available: () => true,
};
const keystroke = (query: string) =>
  filterEntries(lists, query).map((entry) => describeItem(entry, state));

describe('palette keystroke, 107,014 items', () => {
  bench('two words, many matches ("readme file")', () => void keystroke('readme file'));
  bench(
    'two words, few matches ("component-99999 readme")',
    () => void keystroke('component-99999 readme'),
  );
  bench('two words, no match ("nothing here")', () => void keystroke('nothing here'));
});

// A fresh copy of each list, as after a reload, so the kept entries are not
// reused.
describe('palette search texts, built once per list', () => {
  bench('files, branches and commits', () => {
    branchEntries([...branches]);
    fileEntries([...files]);
    commitEntries([...commits]);
  });
});
