import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { afterFrame } from './tasks';

describe('afterFrame', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => {
    vi.unstubAllGlobals();
    vi.useRealTimers();
  });

  const settled = (promise: Promise<void>) => {
    let done = false;
    void promise.then(() => (done = true));
    return () => done;
  };

  it('goes on in a task after the next frame', async () => {
    let frame: (() => void) | undefined;
    vi.stubGlobal('requestAnimationFrame', (callback: () => void) => (frame = callback));
    const done = settled(afterFrame());
    await vi.advanceTimersByTimeAsync(50);
    expect(done()).toBe(false);
    frame?.();
    expect(done()).toBe(false);
    await vi.advanceTimersByTimeAsync(0);
    expect(done()).toBe(true);
  });

  it('goes on without a frame when none comes (a hidden window)', async () => {
    vi.stubGlobal('requestAnimationFrame', () => 0);
    const done = settled(afterFrame(100));
    await vi.advanceTimersByTimeAsync(99);
    expect(done()).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(done()).toBe(true);
  });
});
