import { afterEach, describe, expect, it } from 'vitest';
import { readWorkspaceState, useStore, type Workspace, type WorkspaceState } from './storage';
import { withSavedWorkspace, withSession, workspaceNameError } from './workspaces';

function store(values: Record<string, unknown>) {
  const data = new Map(
    Object.entries(values).map(([key, value]) => [
      key,
      typeof value === 'string' ? value : JSON.stringify(value),
    ]),
  );
  useStore({
    getItem: (key) => data.get(key) ?? null,
    setItem: (key, value) => void data.set(key, value),
  });
}

afterEach(() => useStore(undefined));

const workspace = (
  id: string,
  name: string,
  repositories: string[],
  openPaths: string[] = [],
  activePath = '',
): Workspace => ({
  id,
  name,
  repositories,
  openPaths,
  activePath,
});

describe('load-workspaces', () => {
  it('keeps valid workspaces with distinct paths, open paths among the repositories and a fitting active path', () => {
    store({
      'pelvark.workspaces.v1': {
        selectedId: 'workspace-b',
        workspaces: [
          {
            id: 'workspace-a',
            name: 'A',
            repositories: ['/x', ' /x', '', '/y', 3],
            openPaths: ['/y', '/z', '/y'],
            activePath: '/z',
          },
          {
            id: 'workspace-b',
            name: 'B',
            repositories: ['/x'],
            openPaths: ['/x'],
            activePath: '/x',
          },
          { id: 'other-c', name: 'C', repositories: [] },
          { id: 'workspace-d', name: '   ', repositories: [] },
          { id: 7, name: 'E' },
        ],
        defaultSession: { openPaths: ['/p', '/p', ' '], activePath: '/gone' },
      },
      'pelvark.openRepos.v1': ['/ignored'],
    });
    expect(readWorkspaceState(['/ignored'])).toEqual({
      selectedId: 'workspace-b',
      workspaces: [
        workspace('workspace-a', 'A', ['/x', '/y'], ['/y'], '/y'),
        workspace('workspace-b', 'B', ['/x'], ['/x'], '/x'),
      ],
      defaultSession: { openPaths: ['/p'], activePath: '/p' },
    });
  });

  it.each([
    [
      'an unknown selected id',
      { selectedId: 'workspace-x', workspaces: [{ id: 'workspace-a', name: 'A' }] },
    ],
    [
      'a selected workspace that is invalid',
      { selectedId: 'bad', workspaces: [{ id: 'bad', name: 'Bad' }] },
    ],
  ])('starts with all repositories for %s', (_, stored) => {
    store({ 'pelvark.workspaces.v1': stored });
    expect(readWorkspaceState([]).selectedId).toBe('');
  });

  it('builds workspaces from the earlier dashboard layout when none are stored', () => {
    store({
      'quarn.dashboard.v1': {
        viewMode: 'cards',
        workspaces: [
          { id: 'workspace-1', name: 'Team' },
          { id: 'x', name: 'No' },
        ],
        assignments: { '/a': 'workspace-1', '/b': 'workspace-1', '/c': 'workspace-2' },
      },
    });
    expect(readWorkspaceState(['/b', '/c'])).toEqual({
      selectedId: '',
      workspaces: [workspace('workspace-1', 'Team', ['/a', '/b'], ['/b'], '/b')],
      defaultSession: { openPaths: ['/b', '/c'], activePath: '' },
    });
  });

  it.each([
    ['nothing stored', {}],
    [
      'corrupt workspaces (no migration then)',
      {
        'pelvark.workspaces.v1': '{oops',
        'quarn.dashboard.v1': { workspaces: [{ id: 'workspace-1', name: 'T' }] },
      },
    ],
  ])('gives the default for %s', (_, values) => {
    store(values);
    expect(readWorkspaceState(['/o'])).toEqual({
      selectedId: '',
      workspaces: [],
      defaultSession: { openPaths: ['/o'], activePath: '' },
    });
  });
});

describe('sessions and saving', () => {
  const state: WorkspaceState = {
    selectedId: 'workspace-a',
    workspaces: [
      workspace('workspace-a', 'A', ['/1', '/2', '/3'], ['/1', '/2'], '/2'),
      workspace('workspace-b', 'B', ['/9']),
    ],
    defaultSession: { openPaths: [], activePath: '' },
  };

  it.each([
    [['/1', '/3'], '/3', '/3'],
    [['/1', '/2'], '', '/2'],
    [['/3'], '', '/3'],
    [[], '', ''],
  ])('session with tabs %j and active %j keeps %j active', (tabs, active, expected) => {
    const next = withSession(state, tabs, active);
    expect(next.workspaces[0]).toMatchObject({ openPaths: tabs, activePath: expected });
    expect(next.defaultSession).toBe(state.defaultSession);
  });

  it('creates a workspace with a new id and no open paths', () => {
    const saved = withSavedWorkspace(state, '', 'New', ['/5'], () => 'workspace-new');
    expect(saved.created).toBe(true);
    expect(saved.state.workspaces.at(-1)).toEqual(workspace('workspace-new', 'New', ['/5']));
  });

  it('edits in place of id, drops open paths no longer assigned and moves it last', () => {
    const saved = withSavedWorkspace(state, 'workspace-a', 'Renamed', ['/1', '/3']);
    expect(saved.created).toBe(false);
    expect(saved.state.workspaces.map((entry) => entry.id)).toEqual(['workspace-b', 'workspace-a']);
    expect(saved.workspace).toEqual(
      workspace('workspace-a', 'Renamed', ['/1', '/3'], ['/1'], '/1'),
    );
  });

  it.each([
    ['  ', '', 'Please enter a name.'],
    [' b ', '', 'This workspace already exists.'],
    ['B', 'workspace-b', ''],
    ['A2', '', ''],
  ])('name %j (editing %j) gives %j', (name, id, error) => {
    expect(workspaceNameError(name, id, state.workspaces, 'en')).toBe(error);
  });
});
