import { describe, expect, it } from 'vitest';
import { board, card, column } from '../testing/hosting';
import {
  addToDirectory,
  boardLabel,
  boardNotice,
  boardReducer,
  canMoveCard,
  cardRepositories,
  filterBoard,
  sameOrigin,
  usableDirectory,
  type BoardView,
} from './boards';

const BASE = 'https://git.example.org/org';

describe('the same-origin rule', () => {
  it.each([
    ['same host, other path', 'https://git.example.org/other/projects/1', true],
    ['default port written out', 'https://git.example.org:443/org/projects/1', true],
    ['host in another case', 'https://GIT.example.org/org/projects/1', true],
    ['another port', 'https://git.example.org:8443/org/projects/1', false],
    ['another scheme', 'http://git.example.org/org/projects/1', false],
    ['another host', 'https://evil.example/org/projects/1', false],
    ['a subdomain', 'https://x.git.example.org/org', false],
    ['a user name', 'https://robot@git.example.org/org/projects/1', false],
    ['user name and password', 'https://a:b@git.example.org/org/projects/1', false],
    ['an empty password only', 'https://:p@git.example.org/org', false],
    ['not a URL', 'git.example.org/org', false],
    ['javascript', 'javascript:alert(1)', false],
  ])('%s', (_, address, expected) => expect(sameOrigin(address, BASE)).toBe(expected));

  it('refuses everything against an unparsable base URL', () => {
    expect(sameOrigin('https://git.example.org/x', '')).toBe(false);
  });
});

describe('the board directory', () => {
  const entry = (webUrl: string, title = webUrl, scope = '') => ({ title, webUrl, scope });

  it('adds at the end and replaces an entry with the same address', () => {
    const a = entry(`${BASE}/a`);
    const b = entry(`${BASE}/b`);
    let directory = addToDirectory([], a, BASE);
    directory = addToDirectory(directory, b, BASE);
    directory = addToDirectory(directory, entry(`${BASE}/a`, 'Renamed', 'org'), BASE);
    expect(directory).toEqual([b, entry(`${BASE}/a`, 'Renamed', 'org')]);
  });

  it('never adds an address of another origin', () => {
    const directory = [entry(`${BASE}/a`)];
    expect(addToDirectory(directory, entry('https://evil.example/a'), BASE)).toBe(directory);
  });

  it('reads back only usable stored entries', () => {
    const stored = [
      entry(`${BASE}/a`),
      entry('https://evil.example/b'),
      { title: 1, webUrl: `${BASE}/c`, scope: '' },
      { title: 'no scope', webUrl: `${BASE}/d` },
      null,
    ];
    expect(usableDirectory(stored, BASE)).toEqual([entry(`${BASE}/a`)]);
    expect(usableDirectory('junk', BASE)).toEqual([]);
  });
});

describe('board labels', () => {
  const org = 'https://dev.azure.com/org';
  it.each([
    ['team equal to the project', `${org}/Shop/_boards/board/t/Shop/Stories`, 'Shop · Stories'],
    ['project and " Team"', `${org}/Shop/_boards/board/t/Shop%20Team/Stories`, 'Shop · Stories'],
    [
      'another team',
      `${org}/Shop/_boards/board/t/Web/Backlog%20items`,
      'Shop / Web · Backlog items',
    ],
    ['decoded segments', `${org}/My%20App/_boards/board/t/My%20App%20Team/Epics`, 'My App · Epics'],
    ['no board segment: scope and title', `${org}/Shop/_boards/board/t/Web`, 'S · T'],
    [
      '"_boards" as the first segment',
      'https://dev.azure.com/_boards/board/t/Web/Stories',
      'S · T',
    ],
  ])('Azure DevOps: %s', (_, webUrl, expected) => {
    expect(boardLabel({ title: 'T', webUrl, scope: 'S' }, 'azure-devops')).toBe(expected);
  });

  it('other services show scope and title, or the title alone', () => {
    expect(boardLabel({ title: 'Sprint', webUrl: BASE, scope: 'team/app' }, 'gitea')).toBe(
      'team/app · Sprint',
    );
    expect(boardLabel({ title: 'Sprint', webUrl: BASE, scope: '' }, 'gitea')).toBe('Sprint');
  });

  it('translates only the two Gitea notices, and only for German', () => {
    const notice = 'Board discovery: This Gitea server publishes no Projects/Columns API. x';
    expect(boardNotice(notice, 'en')).toBe(notice);
    expect(boardNotice(notice, 'de')).toMatch(/^Dieser Gitea-Server/);
    expect(boardNotice('Gitea returned 404 for this board.', 'de')).toMatch(/^Gitea meldet 404/);
    expect(boardNotice('Team page limit reached.', 'de')).toBe('Team page limit reached.');
  });
});

describe('card filters', () => {
  const shown = board([
    column('todo', [
      card('1', { repository: 'b', labels: ['UI'] }),
      card('2', { repository: 'a', lane: 'Urgent' }),
    ]),
    column('done', [card('3', { number: 17 })]),
  ]);
  it.each([
    ['nothing', {}, [['1', '2'], ['3']]],
    ['repository; other columns stay, empty', { repositoryFilter: 'a' }, [['2'], []]],
    ['search in the lane', { query: ' urgent ' }, [['2'], []]],
    ['search in labels', { query: 'ui' }, [['1'], []]],
    ['search in the number', { query: '17' }, [[], ['3']]],
  ])('%s', (_, change, expected) => {
    const columns = filterBoard(shown, { repositoryFilter: '', query: '', ...change });
    expect(columns.map((each) => each.cards.map((entry) => entry.id))).toEqual(expected);
  });

  it('offers the non-empty repositories in sort order', () => {
    expect(cardRepositories(shown)).toEqual(['a', 'b']);
  });
});

describe('the move reducer', () => {
  const start = (
    selectedCardId: string | null = null,
    selectedColumnId: string | null = null,
  ): BoardView => ({
    board: board([
      column('open', [card('1'), card('2')]),
      column('doing', [card('3'), card('1')]),
      column('closed', []),
      column('frozen', [], false),
    ]),
    selectedCardId,
    selectedColumnId,
  });
  const ids = (view: BoardView) =>
    view.board!.columns.map((each) => each.cards.map((entry) => entry.id));
  const move = (cardId: string, sourceColumnId: string, targetColumnId: string) => ({
    cardId,
    sourceColumnId,
    targetColumnId,
  });

  it.each([
    ['the same column', move('2', 'open', 'open')],
    ['a column without moveTarget', move('2', 'open', 'frozen')],
    ['a card no longer in its source', move('3', 'open', 'closed')],
    ['an unknown target', move('2', 'open', 'nowhere')],
  ])('does nothing for %s', (_, request) => {
    const view = start();
    expect(canMoveCard(view.board, request)).toBe(false);
    expect(boardReducer(view, { type: 'move', move: request, provider: 'github' })).toBe(view);
  });

  it('moves from the source column to the end of the target, and follows a selected card', () => {
    const view = boardReducer(start('2', 'open'), {
      type: 'move',
      move: move('2', 'open', 'doing'),
      provider: 'github',
    });
    expect(ids(view)).toEqual([['1'], ['3', '1', '2'], [], []]);
    expect(view.selectedColumnId).toBe('doing');
  });

  it('keeps another selected card where it is', () => {
    const view = boardReducer(start('3', 'doing'), {
      type: 'move',
      move: move('2', 'open', 'closed'),
      provider: 'github',
    });
    expect(view.selectedColumnId).toBe('doing');
  });

  it('does not append a card the target already holds', () => {
    const view = boardReducer(start(), {
      type: 'move',
      move: move('1', 'open', 'doing'),
      provider: 'github',
    });
    expect(ids(view)).toEqual([['2'], ['3', '1'], [], []]);
  });

  it.each([
    ['gitlab', 'closed', [['2'], ['3'], ['1'], []]],
    ['gitlab-self-hosted', 'closed', [['2'], ['3'], ['1'], []]],
    ['github', 'closed', [['2'], ['3', '1'], ['1'], []]],
  ] as const)('%s to "%s" leaves every other column at once', (provider, target, expected) => {
    const view = boardReducer(start(), { type: 'move', move: move('1', 'open', target), provider });
    expect(ids(view)).toEqual(expected);
  });

  it('a GitLab reopen into "open" removes the card from the other columns too', () => {
    const view = start();
    const closed = boardReducer(view, {
      type: 'move',
      move: move('3', 'doing', 'closed'),
      provider: 'gitlab',
    });
    const reopened = boardReducer(closed, {
      type: 'move',
      move: move('3', 'closed', 'open'),
      provider: 'gitlab',
    });
    expect(ids(reopened)).toEqual([['1', '2', '3'], ['1'], [], []]);
  });

  it('rolls back to the remembered board and selection', () => {
    const before = start('2', 'open');
    const after = boardReducer(before, {
      type: 'move',
      move: move('2', 'open', 'doing'),
      provider: 'gitlab',
    });
    expect(boardReducer(after, { type: 'rollback', to: before })).toBe(before);
    expect(ids(before)).toEqual([['1', '2'], ['3', '1'], [], []]);
  });
});
