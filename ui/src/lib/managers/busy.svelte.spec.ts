import { describe, expect, it } from 'vitest';
import { authDetail, authFailed, errorText, remoteLine } from '../logic/errors';
import { fakeClock } from '../testing/clock';
import { BusyState } from './busy.svelte';

describe('the error toast', () => {
  it('shown 4 s, hovered 10 s and left again, is gone 2 s later', () => {
    const { clock, advance } = fakeClock();
    const busy = new BusyState(clock);
    busy.showError('push failed');
    advance(4000);
    busy.pauseError();
    advance(10000);
    expect(busy.errorMessage).toBe('push failed');
    busy.resumeError();
    advance(1999);
    expect(busy.errorMessage).toBe('push failed');
    advance(1);
    expect(busy.errorMessage).toBe('');
  });

  it('gives a second, different error its full 6 s; the same text does not restart', () => {
    const { clock, advance } = fakeClock();
    const busy = new BusyState(clock);
    busy.showError('first');
    advance(5000);
    busy.showError('second');
    advance(5999);
    expect(busy.errorMessage).toBe('second');
    busy.showError('second');
    advance(1);
    expect(busy.errorMessage).toBe('');
  });
});

describe('run-busy', () => {
  it('drops a second operation while one runs, and shows a failure', async () => {
    const busy = new BusyState(fakeClock().clock);
    let release = () => {};
    const ran: string[] = [];
    const first = busy.run('Pushing', () => new Promise<void>((resolve) => (release = resolve)));
    await busy.run('Pushing', () => {
      ran.push('second');
      return Promise.resolve();
    });
    expect(busy.operation).toBe('Pushing');
    release();
    await first;
    expect(busy.operation).toBe('');
    expect(ran).toEqual([]);
    await busy.run('Fetching', () => Promise.reject('Git command failed: no remote'));
    expect(busy.errorMessage).toBe('Git command failed: no remote');
    expect(busy.operation).toBe('');
  });
});

describe('error texts', () => {
  const cyclic: Record<string, unknown> = {};
  cyclic.self = cyclic;
  it.each<[unknown, string]>([
    [new Error('boom'), 'boom'],
    ['plain', 'plain'],
    [{ code: 3 }, '{"code":3}'],
    [cyclic, 'Unknown error'],
    [undefined, 'Unknown error'],
  ])('%o becomes %j', (failure, text) => expect(errorText(failure)).toBe(text));

  it('reads the AUTH_FAILED prefix and the remote line', () => {
    expect(authFailed('AUTH_FAILED: denied')).toBe(true);
    expect(authDetail('AUTH_FAILED:  denied ')).toBe('denied');
    expect(authDetail('other')).toBe('other');
    expect(remoteLine('\n fatal: x\nREMOTE: go away\n')).toBe('REMOTE: go away');
    expect(remoteLine('fatal: x\nmore')).toBe('fatal: x');
    expect(remoteLine('')).toBe('');
  });
});
