import { describe, expect, it } from 'vitest';
import { callerFor } from '../api/commands';
import type { RepositoryFileEntry } from '../api/types';
import { defaultToolConfig, toolSettings } from '../logic/tools';
import { BusyState } from './busy.svelte';
import { ExplorerState } from './explorer.svelte';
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
    explorer.takeFiles([file('a/b/c.txt'), file('a/d.txt'), file('e.txt')]);
    explorer.revealFile('a/b/c.txt');
    expect([...explorer.expanded].sort()).toEqual(['a', 'a/b']);
    explorer.takeFiles([file('a/d.txt'), file('e.txt')]);
    expect([...explorer.expanded]).toEqual(['a']);
    expect(explorer.selection).toBeNull();
    expect(closed).toEqual(['history']);
  });

  it('keeps a selection that still exists, and "Expand all" opens every folder', () => {
    const { explorer, closed } = setup();
    explorer.takeFiles([file('x/y/z.txt'), file('x/w.txt')]);
    explorer.selectNode(explorer.tree.roots[0]);
    explorer.takeFiles([file('x/y/z.txt'), file('x/w.txt'), file('v.txt')]);
    expect(explorer.selection).toEqual({ path: 'x', kind: 'folder' });
    expect(closed).toEqual([]);
    explorer.expandAll();
    expect([...explorer.expanded].sort()).toEqual(['x', 'x/y']);
    explorer.collapseAll();
    expect(explorer.expanded.size).toBe(0);
  });
});
