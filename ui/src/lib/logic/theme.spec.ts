import { afterEach, describe, expect, it } from 'vitest';
import { useStore } from './storage';
import {
  applyAppearance,
  applyTheme,
  CUSTOM_TOKEN_NAMES,
  customTokens,
  DEFAULT_DARK_PALETTE,
  loadAppearance,
  loadCustomPalette,
  loadTheme,
} from './theme';

function storeWith(entries: Record<string, string>) {
  useStore({ getItem: (key) => entries[key] ?? null, setItem: () => undefined });
}

// A root element as far as the theme code touches it.
function fakeRoot() {
  const properties = new Map<string, string>();
  const root = {
    dataset: {} as Record<string, string>,
    style: {
      setProperty: (name: string, value: string) => void properties.set(name, value),
      removeProperty: (name: string) => void properties.delete(name),
    },
  };
  return { root: root as unknown as HTMLElement, dataset: root.dataset, properties };
}

afterEach(() => useStore(undefined));

describe('loading the settings', () => {
  it.each([
    [undefined, 'system'],
    ['dark', 'dark'],
    ['light', 'light'],
    ['Dark', 'system'],
    ['"dark"', 'system'],
  ])('theme %j loads as %s', (stored, expected) => {
    storeWith(stored === undefined ? {} : { 'pelvark.theme.v1': stored });
    expect(loadTheme()).toBe(expected);
  });

  it.each([
    [undefined, 'modern'],
    ['classic', 'classic'],
    ['custom', 'custom'],
    ['Custom', 'modern'],
  ])('appearance %j loads as %s', (stored, expected) => {
    storeWith(stored === undefined ? {} : { 'pelvark.appearance.v1': stored });
    expect(loadAppearance()).toBe(expected);
  });

  it.each([
    [
      'missing',
      undefined,
      { background: '#cfd5dc', surface: '#e2e6ea', accent: '#2eb5d1', text: '#222328' },
    ],
    [
      'not JSON',
      '{',
      { background: '#cfd5dc', surface: '#e2e6ea', accent: '#2eb5d1', text: '#222328' },
    ],
    [
      'upper-case background and a colour name',
      '{"background":"#AABBCC","surface":"navy","accent":"#abc","text":7}',
      { background: '#AABBCC', surface: '#e2e6ea', accent: '#2eb5d1', text: '#222328' },
    ],
    ['the dark default', JSON.stringify(DEFAULT_DARK_PALETTE), DEFAULT_DARK_PALETTE],
  ])('a palette %s loads slot by slot', (_, stored, expected) => {
    storeWith(stored === undefined ? {} : { 'pelvark.customTheme.v1': stored });
    expect(loadCustomPalette()).toEqual(expected);
  });
});

describe('the custom tokens', () => {
  const tokens = customTokens({
    background: '#111111',
    surface: '#222222',
    accent: '#333333',
    text: '#444444',
  });

  it('derives 27 tokens as color-mix expressions', () => {
    expect(Object.keys(tokens)).toHaveLength(27);
    expect(tokens).toMatchObject({
      '--app-bg': '#111111',
      '--app-input-bg': 'color-mix(in srgb, #222222 88%, white)',
      '--app-dialog-backdrop': 'color-mix(in srgb, #111111 72%, transparent)',
      '--app-dialog-shadow':
        '0 24px 68px color-mix(in srgb, #444444 24%, transparent), 0 2px 12px color-mix(in srgb, #444444 12%, transparent)',
      '--app-panel-shadow':
        '0 18px 48px color-mix(in srgb, #444444 18%, transparent), inset 0 1px 0 color-mix(in srgb, #222222 88%, white)',
      '--color-surface-hover': 'color-mix(in srgb, #222222 88%, #444444)',
      '--color-border-input': 'color-mix(in srgb, #444444 38%, #222222)',
      '--color-primary-dark': 'color-mix(in srgb, #333333 82%, black)',
      '--color-accent': '#333333',
      '--color-ink-faint': 'color-mix(in srgb, #444444 58%, #222222)',
      '--color-bar-muted': 'color-mix(in srgb, #444444 62%, #222222)',
    });
  });

  it('touches neither status, code nor tint tokens', () => {
    for (const name of CUSTOM_TOKEN_NAMES) {
      expect(name).not.toMatch(/success|danger|warning|info|code|tint|scheme|sync/);
    }
  });

  it('sets them only for the custom appearance and removes all 27 when it is left', () => {
    const { root, dataset, properties } = fakeRoot();
    properties.set('--unrelated', 'kept');
    applyAppearance(root, 'custom', DEFAULT_DARK_PALETTE);
    expect(dataset.appearance).toBe('custom');
    expect(properties.size).toBe(28);
    applyAppearance(root, 'classic', DEFAULT_DARK_PALETTE);
    expect(dataset.appearance).toBe('classic');
    expect([...properties.keys()]).toEqual(['--unrelated']);
  });
});

describe('the effective theme', () => {
  it.each([
    ['system', true, 'light'],
    ['system', false, 'dark'],
    ['dark', true, 'dark'],
    ['light', false, 'light'],
  ] as const)('%s with a light system %s is %s', (choice, light, expected) => {
    const { root, dataset } = fakeRoot();
    applyTheme(root, choice, light);
    expect(dataset.theme).toBe(expected);
  });
});
