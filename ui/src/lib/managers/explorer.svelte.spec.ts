import { describe, expect, it } from 'vitest';
import { callerFor } from '../api/commands';
import type { RepositoryFileEntry } from '../api/types';
import { nodeOf } from '../logic/explorerTree';
import { defaultToolConfig, toolSettings } from '../logic/tools';
import { BusyState } from './busy.svelte';
import { ExplorerState, TREE_AT_ONCE } from './explorer.svelte';
import type { RepositoryState } from './repository.svelte';

const file = (path: string, tracked = true): RepositoryFileEntry => ({
  path,
  tracked,
  status: null,
});

function setup() {
  const closed: string[] = [];
  const explorer = new ExplorerState({
    call: callerFor(() => Promise.resolve(null)),
    busy: new BusyState(),
    repository: { activePath: '/r', hasRepository: true } as RepositoryState,
    tools: () => toolSettings(defaultToolConfig([]), []),
    openInEditor: () => Promise.resolve(),
    ignore: () => Promise.resolve(),
    stopTracking: () => Promise.resolve(),
    openFileHistory: () => Promise.resolve(),
    closeFileHistory: () => void closed.push('history'),
    openBlame: () => Promise.resolve(),
  });
  return { explorer, closed };
}

describe('explorer after a reload', () => {
  it('drops gone folders, and a gone selection closes the file history', () => {
    const { explorer, closed } = setup();
    void explorer.takeFiles([file('a/b/c.txt'), file('a/d.txt'), file('e.txt')], '/r');
    explorer.revealFile('a/b/c.txt');
    expect([...explorer.expanded].sort()).toEqual(['a', 'a/b']);
    void explorer.takeFiles([file('a/d.txt'), file('e.txt')], '/r');
    expect([...explorer.expanded]).toEqual(['a']);
    expect(explorer.selection).toBeNull();
    expect(closed).toEqual(['history']);
  });

  it('keeps a selection that still exists, and "Expand all" opens every folder', () => {
    const { explorer, closed } = setup();
    void explorer.takeFiles([file('x/y/z.txt'), file('x/w.txt')], '/r');
    explorer.selectNode(nodeOf(explorer.tree.roots[0]));
    void explorer.takeFiles([file('x/y/z.txt'), file('x/w.txt'), file('v.txt')], '/r');
    expect(explorer.selection).toEqual({ path: 'x', kind: 'folder' });
    expect(closed).toEqual([]);
    explorer.expandAll();
    expect([...explorer.expanded].sort()).toEqual(['x', 'x/y']);
    explorer.collapseAll();
    expect(explorer.expanded.size).toBe(0);
  });

  it('keeps the whole previous tree while a long list is built, and drops it for another repository', async () => {
    const { explorer } = setup();
    const long = (folder: string) =>
      Array.from({ length: TREE_AT_ONCE + 1 }, (_, n) => file(`${folder}/f${n}.txt`));
    await explorer.takeFiles(long('old'), '/r');
    const before = explorer.tree;
    const building = explorer.takeFiles(long('new'), '/r');
    expect(explorer.tree).toBe(before);
    // A newer list overtakes the build under way.
    const newest = explorer.takeFiles(long('newest'), '/r');
    await Promise.all([building, newest]);
    expect(explorer.tree.folders).toEqual(['newest']);
    const other = explorer.takeFiles(long('other'), '/s');
    expect(explorer.tree.roots).toEqual([]);
    await other;
    expect(explorer.tree.folders).toEqual(['other']);
  });
});
