import { describe, expect, it } from 'vitest';
import { commitRefs, initials, menuPosition, type RefContext, syncText } from './commitRefs';

const context: RefContext = {
  localBranchNames: new Set(['main', 'feature', 'release/2']),
  remoteBranchNames: new Set(['origin/main', 'origin/feature']),
  localBranchUpstreams: { main: 'origin/main' },
  activeBranch: 'main',
  activeUpstream: 'origin/main',
  activeAhead: 2,
  activeBehind: 1,
  visible: new Set(['main', 'origin/main']),
};

describe('reference chips', () => {
  it('the checked-out branch and its upstream make one chip with the sync text', () => {
    const refs = commitRefs(['HEAD -> main', 'origin/main', 'origin/HEAD'], context);
    expect(refs.entries).toHaveLength(1);
    expect(refs.primary).toMatchObject({
      label: 'main',
      current: true,
      trackedRemote: 'origin/main',
      localOnly: false,
    });
    expect(syncText(refs.primary!, context)).toBe('↑2 ↓1');
    expect(refs.overflow).toBe(0);
  });

  it('three tags and no branch: numeric order picks the chip, two more overflow', () => {
    const refs = commitRefs(['tag: v10', 'tag: v2', 'tag: v3'], context);
    expect(refs.primary).toBeNull();
    expect(refs.primaryTag).toBe('v2');
    expect(refs.tags).toEqual(['v2', 'v3', 'v10']);
    expect(refs.overflow).toBe(2);
  });

  it('orders active branch, head, locals, upstream, rest; the primary is the first shown', () => {
    const refs = commitRefs(
      ['origin/feature', 'feature', 'release/2', 'origin/main', 'refs/stash', 'HEAD'],
      { ...context, activeBranch: '', visible: new Set(['release/2']) },
    );
    expect(refs.entries.map((entry) => `${entry.kind}:${entry.label}`)).toEqual([
      'head:HEAD',
      'local:feature',
      'local:release/2',
      'remote:origin/main',
      'remote:origin/feature',
    ]);
    expect(refs.other).toEqual(['refs/stash']);
    expect(refs.primary?.label).toBe('HEAD');
    expect(refs.overflow).toBe(4 + 1);
    // A local branch without any upstream is local only.
    expect(refs.entries[1].localOnly).toBe(true);
  });

  it('the upstream chip shows only the behind count', () => {
    const refs = commitRefs(['origin/main'], context);
    expect(syncText(refs.entries[0], context)).toBe('↓1');
  });
});

describe('row helpers', () => {
  it.each([
    ['', '?'],
    ['ada', 'AD'],
    ['Ada King Lovelace', 'AL'],
    ['  Émile   zola ', 'ÉZ'],
  ])('initials of %j are %s', (name, expected) => {
    expect(initials(name)).toBe(expected);
  });

  it('keeps the commit menu inside the panel near its bottom-right corner', () => {
    const panel = { left: 100, top: 50, width: 400, height: 300 };
    expect(menuPosition({ top: 325, right: 495, bottom: 345 }, panel)).toEqual({ x: 208, y: 183 });
    expect(menuPosition({ top: 40, right: 150, bottom: 60 }, panel)).toEqual({ x: 8, y: 14 });
  });

  it('opens the drawn menu above its button where it has no room below', () => {
    const panel = { left: 0, top: 0, width: 600, height: 560 };
    const menu = { width: 184, height: 168 };
    // Near the bottom: above the button, its bottom 4 px over the button.
    expect(menuPosition({ top: 500, right: 560, bottom: 520 }, panel, menu)).toEqual({
      x: 376,
      y: 328,
    });
    // With room below it stays below.
    expect(menuPosition({ top: 100, right: 560, bottom: 120 }, panel, menu).y).toBe(124);
    // A panel too short for either side keeps the menu inside, from the top.
    const short = { left: 0, top: 0, width: 600, height: 200 };
    expect(menuPosition({ top: 90, right: 560, bottom: 110 }, short, menu).y).toBe(24);
  });
});
