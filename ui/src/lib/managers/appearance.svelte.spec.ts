import { afterEach, describe, expect, it, vi } from 'vitest';
import { useStore } from '../logic/storage';
import { AppearanceState } from './appearance.svelte';

// The system's colour-scheme query, flipped by the test.
function fakeSystem(light: boolean) {
  const listeners = new Set<(event: MediaQueryListEvent) => void>();
  const query = {
    matches: light,
    addEventListener: (_: string, listener: (event: MediaQueryListEvent) => void) =>
      listeners.add(listener),
    removeEventListener: (_: string, listener: (event: MediaQueryListEvent) => void) =>
      listeners.delete(listener),
  };
  vi.stubGlobal('matchMedia', () => query);
  return {
    listeners,
    flip(toLight: boolean) {
      query.matches = toLight;
      for (const listener of listeners) listener({ matches: toLight } as MediaQueryListEvent);
    },
  };
}

function fakeRoot() {
  const root = { dataset: {} as Record<string, string>, style: new Map<string, string>() };
  const element = {
    dataset: root.dataset,
    style: {
      setProperty: (name: string, value: string) => root.style.set(name, value),
      removeProperty: (name: string) => root.style.delete(name),
    },
  } as unknown as HTMLElement;
  return { root, element };
}

afterEach(() => {
  vi.unstubAllGlobals();
  useStore(undefined);
});

describe('the shell appearance', () => {
  it.each([
    ['system', ['light', 'dark', 'light']],
    ['dark', ['dark', 'dark', 'dark']],
  ])('with preference %s follows the system flips as %j', (theme, expected) => {
    useStore({ getItem: (key) => (key === 'pelvark.theme.v1' ? theme : null), setItem: () => {} });
    const system = fakeSystem(true);
    const { root, element } = fakeRoot();
    const state = new AppearanceState(element);
    const stop = state.start();
    const seen = [root.dataset.theme];
    system.flip(false);
    seen.push(root.dataset.theme);
    system.flip(true);
    seen.push(root.dataset.theme);
    expect(seen).toEqual(expected);
    stop();
    expect(system.listeners.size).toBe(0);
  });

  it('applies a changed appearance and theme at once', () => {
    useStore({ getItem: () => null, setItem: () => {} });
    fakeSystem(false);
    const { root, element } = fakeRoot();
    const state = new AppearanceState(element);
    const stop = state.start();
    expect(root.dataset).toEqual({ theme: 'dark', appearance: 'modern' });
    state.setAppearance('custom', state.palette);
    state.setTheme('light');
    expect(root.dataset).toEqual({ theme: 'light', appearance: 'custom' });
    expect(root.style.size).toBe(27);
    stop();
  });
});
