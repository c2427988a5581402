import { afterEach, describe, expect, it, vi } from 'vitest';
import { fakeClock } from '../testing/clock';
import { SCROLL_REST_MS, ScrollActivity } from './scrollActivity.svelte';

describe('ScrollActivity', () => {
  const row = { name: 'a button in a row' };
  const list = { contains: (element: unknown) => element === row } as unknown as Element;
  const focus = (element: unknown) => vi.stubGlobal('document', { activeElement: element });

  afterEach(() => vi.unstubAllGlobals());

  it('scrolls from the first scroll until the list has rested', () => {
    const { clock, advance } = fakeClock();
    focus(list);
    const scrolling = new ScrollActivity(clock);
    scrolling.scrolled(list);
    expect(scrolling.active).toBe(true);
    advance(SCROLL_REST_MS - 50);
    scrolling.scrolled(list);
    advance(SCROLL_REST_MS - 50);
    expect(scrolling.active).toBe(true);
    advance(50);
    expect(scrolling.active).toBe(false);
  });

  it('does not count as scrolling while an element inside the list holds the focus', () => {
    const { clock } = fakeClock();
    focus(row);
    const scrolling = new ScrollActivity(clock);
    scrolling.scrolled(list);
    expect(scrolling.active).toBe(false);
  });
});
