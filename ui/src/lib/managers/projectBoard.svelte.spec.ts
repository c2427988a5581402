import { beforeEach, describe, expect, it } from 'vitest';
import type { IntegrationBoard } from '../api/types';
import type { IntegrationSource } from '../logic/integrations';
import { boardDirectory, boardFilters, lastBoard } from '../logic/storage';
import { board, card, column, token } from '../testing/hosting';
import { memoryStore, shellHarness, type Handler } from '../testing/shell';
import { boardMemory } from './hostingMemory';
import { ProjectBoardState } from './projectBoard.svelte';

const GITLAB: IntegrationSource = {
  id: 'gitlab-self-hosted',
  provider: 'gitlab-self-hosted',
  label: 'GitLab',
  baseUrl: 'https://gitlab.example.org',
};
const BOARD = 'https://gitlab.example.org/team/app/-/boards/1';
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

const sprint = (): IntegrationBoard =>
  board(
    [
      column('open', [card('1', { repository: 'team/app' }), card('2')]),
      column('label:doing', [card('1', { repository: 'team/app' })]),
      column('closed', []),
      column('backlog', [card('3')], false),
    ],
    'Sprint',
  );

function setup(handlers: Record<string, Handler>, source = GITLAB) {
  const shell = shellHarness({
    list_integration_boards: () => Promise.resolve({ boards: [], warnings: [] }),
    get_integration_board: () => Promise.resolve(sprint()),
    ...handlers,
  });
  const ticks: (() => void)[] = [];
  const view = new ProjectBoardState({
    call: shell.call,
    loadCredential: () => Promise.resolve(token),
    source,
    language: () => 'en',
    timers: { every: (_, run) => (ticks.push(run), () => undefined) },
  });
  return { ...shell, view, ticks };
}

const ids = (view: ProjectBoardState) =>
  view.columns.map((each) => each.cards.map((entry) => entry.id));

beforeEach(() => {
  memoryStore();
  boardMemory.clear();
});

describe('starting', () => {
  it('ignores a stored board of another host and never sends it the token', async () => {
    lastBoard(GITLAB.id, GITLAB.baseUrl).write('https://evil.example/team/app/-/boards/1');
    const shell = setup({});
    shell.view.start();
    await settle();
    expect(shell.view.directory).toEqual([]);
    expect(shell.commands('get_integration_board')).toHaveLength(0);
  });

  it('loads the stored board, names its entry after it and takes discovered boards and notices', async () => {
    lastBoard(GITLAB.id, GITLAB.baseUrl).write(BOARD);
    const other = {
      title: 'Group',
      webUrl: 'https://gitlab.example.org/groups/g/-/boards/2',
      scope: 'g',
    };
    const shell = setup({
      list_integration_boards: () =>
        Promise.resolve({
          boards: [
            other,
            { title: 'Far', webUrl: 'https://elsewhere.example/b/-/boards/3', scope: '' },
          ],
          warnings: ['Board discovery: Project page limit reached.'],
        }),
    });
    shell.view.start();
    await settle();
    expect(shell.commands('get_integration_board')[0][1]).toMatchObject({
      boardUrl: BOARD,
      token: 'tok',
    });
    expect(shell.view.directory).toEqual([{ title: 'Sprint', webUrl: BOARD, scope: '' }, other]);
    expect(boardDirectory(GITLAB.id, GITLAB.baseUrl).read()).toEqual(shell.view.directory);
    expect(shell.view.notices).toEqual(['Board discovery: Project page limit reached.']);
    expect(shell.view.title).toBe('Sprint');
  });

  it('makes a failed discovery the only notice and keeps the board usable', async () => {
    lastBoard(GITLAB.id, GITLAB.baseUrl).write(BOARD);
    const shell = setup({
      list_integration_boards: () => Promise.reject(new Error('GitLab returned 500.')),
    });
    shell.view.start();
    await settle();
    expect(shell.view.notices).toEqual(['GitLab returned 500.']);
    expect(shell.view.board?.title).toBe('Sprint');
  });
});

describe('loading', () => {
  it('refuses a link with a user name before any request', async () => {
    const shell = setup({});
    await shell.view.load('https://robot:pw@gitlab.example.org/team/app/-/boards/1');
    expect(shell.view.error).toBe('The board link must belong to the selected integration.');
    expect(shell.commands('get_integration_board')).toHaveLength(0);
    expect(shell.view.directory).toEqual([]);
  });

  it('shows the cached copy at once when a board is chosen again, then the fresh one', async () => {
    const shell = setup({});
    await shell.view.load(BOARD);
    await shell.view.load('https://gitlab.example.org/team/app/-/boards/2');
    let answer: (value: IntegrationBoard) => void = () => undefined;
    const held = setup({
      get_integration_board: () => new Promise((resolve) => (answer = resolve)),
    });
    const loading = held.view.load(BOARD);
    expect(held.view.board?.title).toBe('Sprint');
    expect(held.view.loading).toBe(true);
    await settle();
    answer(board([], 'Sprint 2'));
    await loading;
    expect(held.view.board?.title).toBe('Sprint 2');
  });

  it('keeps the last board visible after a failed reload', async () => {
    let attempts = 0;
    const shell = setup({
      get_integration_board: () =>
        ++attempts === 1
          ? Promise.resolve(sprint())
          : Promise.reject(new Error('Board loading timed out.')),
    });
    await shell.view.load(BOARD);
    shell.ticks.length = 0;
    await shell.view.load(BOARD);
    expect(shell.view.error).toBe('Board loading timed out.');
    expect(shell.view.keepsLastBoard).toBe(true);
  });

  it('keeps filters per board address', async () => {
    boardFilters(GITLAB.id, GITLAB.baseUrl, BOARD).write({
      repositoryFilter: 'team/app',
      query: '',
    });
    const shell = setup({});
    await shell.view.load(BOARD);
    expect(ids(shell.view)).toEqual([['1'], ['1'], [], []]);
    shell.view.setFilters({ query: 'x' });
    expect(boardFilters(GITLAB.id, GITLAB.baseUrl, BOARD).read()).toEqual({
      repositoryFilter: 'team/app',
      query: 'x',
    });
  });
});

describe('moving cards', () => {
  it('drops on its own column or a column without moveTarget do nothing', async () => {
    const shell = setup({});
    await shell.view.load(BOARD);
    expect(shell.view.dragStart('2', 'open')).toBe(true);
    expect(shell.view.dragOver('open')).toBe(false);
    expect(shell.view.dragOver('backlog')).toBe(false);
    await shell.view.drop('backlog');
    expect(shell.view.canDrag('backlog')).toBe(false);
    expect(shell.commands('move_integration_board_card')).toHaveLength(0);
  });

  it('a GitLab card dropped on "closed" leaves every other column at once, then reloads', async () => {
    let confirm: (value: null) => void = () => undefined;
    const shell = setup({
      move_integration_board_card: () => new Promise((resolve) => (confirm = resolve)),
    });
    await shell.view.load(BOARD);
    shell.view.dragStart('1', 'label:doing');
    expect(shell.view.dragOver('closed')).toBe(true);
    const moving = shell.view.drop('closed');
    expect(ids(shell.view)).toEqual([['2'], [], ['1'], ['3']]);
    expect(shell.view.moving).toBe(true);
    expect(shell.view.dragCard).toBeNull();
    await settle();
    expect(shell.commands('move_integration_board_card')[0][1]).toMatchObject({
      boardUrl: BOARD,
      cardId: '1',
      sourceColumnId: 'label:doing',
      targetColumnId: 'closed',
    });
    confirm(null);
    await moving;
    await settle();
    expect(shell.commands('get_integration_board')).toHaveLength(2);
  });

  it('a refused move puts the card and its selection back and shows the service text', async () => {
    const shell = setup({
      move_integration_board_card: () =>
        Promise.reject(new Error('This board grouping does not support moving cards.')),
    });
    await shell.view.load(BOARD);
    shell.view.selectCard('2', 'open');
    await shell.view.moveSelected('closed');
    expect(ids(shell.view)).toEqual([['1', '2'], ['1'], [], ['3']]);
    expect(shell.view.selectedColumnId).toBe('open');
    expect(shell.view.error).toBe(
      'Move not confirmed. Refresh and check write access. This board grouping does not support moving cards.',
    );
    expect(shell.view.moving).toBe(false);
  });

  it('offers "Move to column" only from a column that takes cards', async () => {
    const shell = setup({});
    await shell.view.load(BOARD);
    shell.view.selectCard('3', 'backlog');
    expect(shell.view.canMoveFromDetails).toBe(false);
    shell.view.selectCard('2', 'open');
    expect(shell.view.canMoveFromDetails).toBe(true);
    expect(shell.view.moveTargets.map((entry) => entry.id)).toEqual([
      'open',
      'label:doing',
      'closed',
    ]);
  });
});
