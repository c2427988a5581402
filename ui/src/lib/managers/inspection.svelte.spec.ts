import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import type { FileHistoryEntry, RepositoryBundle, SearchMatch } from '../api/types';
import { InspectionState, REQUESTING_CANCELLATION, SEARCH_CANCELLED } from './inspection.svelte';
import { type Handler, memoryStore, openedRepository, repoStatus } from '../testing/shell';
import { useStore } from '../logic/storage';

const status = (root: string) => repoStatus(root);
const bundle = (root: string): RepositoryBundle => ({
  status: status(root),
  branches: [],
  tags: [],
  stashes: [],
  commits: [],
  files: [],
  warning: null,
});
const historyEntry = (summary: string): FileHistoryEntry => ({
  hash: summary.padEnd(40, '0'),
  short_hash: summary.slice(0, 7),
  summary,
  author_name: 'A',
  author_email: 'a@example.test',
  date: '2026-01-01T00:00:00Z',
  refs: [],
  parents: [],
  files: [],
  has_note: false,
  matches_working_tree: false,
});

// A call that settles only when the test says so.
function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((yes, no) => {
    resolve = yes;
    reject = no;
  });
  return { promise, resolve, reject };
}

async function setup(handlers: Record<string, Handler>) {
  const { call, busy, repository, sent } = await openedRepository('/r', bundle, handlers);
  let selected = 'a.txt';
  const forgotten: string[] = [];
  const inspection = new InspectionState({
    call,
    busy,
    repository,
    ask: () => Promise.resolve(true),
    selection: () => ({ path: selected, kind: 'file' }),
    showComparison: () => undefined,
    showWorkingTreeComparison: () => undefined,
    restoreRequest: (path, hash) => ({ title: `${path} ${hash}`, message: '' }),
    forget: (command) => forgotten.push(command),
    released: () => forgotten.push('memory'),
    now: () => 1700000000000,
  });
  return { inspection, busy, sent, forgotten, select: (path: string) => (selected = path) };
}

beforeEach(() => void memoryStore());
afterEach(() => useStore(undefined));

describe('file history', () => {
  it('cancels the earlier request and never shows its entries', async () => {
    const answers = new Map<string, ReturnType<typeof deferred<FileHistoryEntry[]>>>();
    const { inspection, busy, sent, select } = await setup({
      list_file_history: (args) => {
        const answer = deferred<FileHistoryEntry[]>();
        answers.set(String(args.file), answer);
        return answer.promise;
      },
    });
    const first = inspection.openFileHistory();
    select('b.txt');
    const second = inspection.loadFileHistory(true);
    expect(sent.map(([command]) => command)).toEqual([
      'list_file_history',
      'cancel_file_history',
      'list_file_history',
    ]);
    expect(sent[1][1]).toEqual({ requestId: sent[0][1].requestId });
    expect(sent[0][1].requestId).toBe('file-history-1-1700000000000');
    // The second answer first, then the first one's late answer and its cancellation.
    answers.get('b.txt')!.resolve([historyEntry('bbbbbbb second')]);
    await second;
    answers.get('a.txt')!.resolve([historyEntry('aaaaaaa first')]);
    await first;
    expect(inspection.historyEntries.map((entry) => entry.summary)).toEqual(['bbbbbbb second']);
    expect(inspection.historyLoading).toBe(false);
    expect(busy.errorMessage).toBe('');
  });

  it('keeps a cancellation out of the dialog and the toast, but shows other failures', async () => {
    let failure = 'File history request was cancelled.';
    const { inspection, busy } = await setup({
      list_file_history: () => Promise.reject(new Error(failure)),
    });
    await inspection.openFileHistory();
    expect(inspection.historyError).toBe('');
    expect(busy.errorMessage).toBe('');
    failure = 'Could not load history';
    await inspection.loadFileHistory();
    expect(inspection.historyError).toBe('Could not load history');
    // With the dialog closed, a search-driven load reports in the toast.
    inspection.closeFileHistory();
    inspection.searchOpen = true;
    await inspection.loadFileHistory();
    expect(busy.errorMessage).toBe('Could not load history');
  });

  it('loads the file chosen in the explorer when the search opens, unless the dialog holds it', async () => {
    const { inspection, sent } = await setup({
      list_file_history: () => Promise.resolve([historyEntry('aaaaaaa first')]),
    });
    inspection.openSearch();
    await Promise.resolve();
    expect(sent.map(([command, args]) => [command, args.file])).toEqual([
      ['list_file_history', 'a.txt'],
    ]);
    inspection.closeSearch();
    await inspection.openFileHistory();
    inspection.openSearch();
    expect(sent).toHaveLength(2);
    expect(inspection.historyEntries.map((entry) => entry.summary)).toEqual(['aaaaaaa first']);
  });

  it('loads only while the dialog or the search is open, unless forced', async () => {
    const { inspection, sent } = await setup({ list_file_history: () => Promise.resolve([]) });
    await inspection.loadFileHistory();
    expect(sent).toEqual([]);
    await inspection.loadFileHistory(true);
    expect(sent.map(([command]) => command)).toEqual(['list_file_history']);
  });
});

describe('code search', () => {
  const hit = { summary: 'found' } as SearchMatch;

  it('shows "Requesting cancellation..." and then "Search was cancelled."', async () => {
    const answer = deferred<SearchMatch[]>();
    const { inspection, sent } = await setup({
      search_code_introductions: () => answer.promise,
      cancel_code_search: () => {
        answer.reject(new Error('Search was cancelled.'));
        return Promise.resolve(null);
      },
    });
    const running = inspection.search('needle', false, 250);
    expect(inspection.searching).toBe(true);
    const id = String(sent[0][1].searchId);
    expect(id).toMatch(/^search-1700000000000-[0-9a-z]+$/);
    const cancelling = inspection.cancelSearch();
    expect(inspection.searchError).toBe(REQUESTING_CANCELLATION);
    await cancelling;
    await running;
    expect(sent[1]).toEqual(['cancel_code_search', { searchId: id }]);
    expect(inspection.searchError).toBe(SEARCH_CANCELLED);
    expect(inspection.searching).toBe(false);
  });

  it('ignores the late answer of a search that a new repository superseded', async () => {
    const old = deferred<SearchMatch[]>();
    const { inspection, sent } = await setup({
      search_code_introductions: () => old.promise,
    });
    inspection.searchOpen = true;
    const running = inspection.search('needle', true, 100);
    inspection.resetForRepository();
    old.resolve([hit]);
    await running;
    expect(inspection.searchResults).toEqual([]);
    expect(sent.map(([command]) => command)).toContain('cancel_code_search');
  });

  it('closing during a search cancels it', async () => {
    const answer = deferred<SearchMatch[]>();
    const { inspection, sent } = await setup({
      search_code_introductions: () => answer.promise,
    });
    inspection.openSearch();
    void inspection.search('x', false, 250);
    inspection.closeSearch();
    expect(inspection.searchOpen).toBe(false);
    expect(sent.at(-1)?.[0]).toBe('cancel_code_search');
  });
});

describe('blame', () => {
  it('keeps nothing of a blame once it is closed and gives its memory back; closing again asks nothing more', async () => {
    const line = { line_number: 1, content: 'x', commit_hash: 'a'.repeat(40) };
    const { inspection, forgotten } = await setup({
      get_file_blame: () => Promise.resolve({ path: 'a.txt', lines: [line] }),
    });
    await inspection.openBlame('a.txt');
    expect(inspection.blameLines).toHaveLength(1);
    inspection.closeBlame();
    inspection.closeBlame();
    expect(inspection.blameLines).toEqual([]);
    expect(forgotten).toEqual(['get_file_blame', 'memory']);
  });
});
