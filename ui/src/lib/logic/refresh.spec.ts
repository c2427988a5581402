import { describe, expect, it } from 'vitest';
import { notesAttempt, notesRemote, passCandidates, rotate } from './refresh';

describe('pass candidates and rotation', () => {
  it('takes tabs, recent and favourites once each, without the shown repository', () => {
    expect(passCandidates(['/a', ' /b'], ['/b', '/c', ''], ['/a', '/d'], '/c')).toEqual([
      '/a',
      '/b',
      '/d',
    ]);
    expect(passCandidates(['/a'], [], [], '')).toEqual(['/a']);
  });

  it('visits eight repositories four at a time, then wraps', () => {
    const eight = Array.from({ length: 8 }, (_, index) => `/r${index}`);
    const first = rotate(eight, 0, 4);
    const second = rotate(eight, first.index, 4);
    const third = rotate(eight, second.index, 4);
    expect([first.picked, second.picked, third.picked]).toEqual([
      ['/r0', '/r1', '/r2', '/r3'],
      ['/r4', '/r5', '/r6', '/r7'],
      ['/r0', '/r1', '/r2', '/r3'],
    ]);
    expect(rotate(['/a', '/b'], 5, 4).picked).toEqual(['/a', '/b']);
  });
});

describe('background notes fetch', () => {
  const remote = (name: string) => ({ name, fetch_url: `https://h/${name}`, push_url: '' });
  it.each([
    ['upstream', 'upstream'],
    ['', 'origin'],
    ['gone', 'origin'],
  ])('sync remote %j chooses %s', (sync, chosen) => {
    expect(notesRemote([remote('first'), remote('origin'), remote('upstream')], sync)?.name).toBe(
      chosen,
    );
  });
  it('falls back to the first remote, and to none', () => {
    expect(notesRemote([remote('first'), remote('second')], '')?.name).toBe('first');
    expect(notesRemote([], 'origin')).toBeNull();
  });

  const login = { username: 'me', password: 'secret' };
  it.each([
    ['https without a credential', 'https://host/team/app.git', 'host/team', [], null, null],
    ['HTTP in capitals without one', 'HTTP://host/app', 'host/app', [], null, null],
    ['https with a stored one', 'https://host/team/app.git', 'host/team', [], login, login],
    ['a refused key', 'https://host/team/app.git', 'host/team', ['host/team'], login, null],
    [
      'ssh without a credential',
      'git@host:team/app.git',
      'host/team',
      [],
      null,
      { username: null, password: null },
    ],
    ['a local path', '/srv/app.git', null, [], null, { username: null, password: null }],
  ])('%s', (_, url, key, rejected, stored, expected) => {
    expect(notesAttempt(url, key, new Set(rejected), stored)).toEqual(expected);
  });
});
