// Theme and appearance: which token block of the style sheet applies, and
// the custom appearance's tokens derived from four colours. The tokens sit
// on the document root; inline values (the custom ones) win over the sheet.
import { type CustomPalette, LIGHT_PALETTE, STORAGE } from './storage';

export type ThemeChoice = 'system' | 'light' | 'dark';
export type Appearance = 'modern' | 'classic' | 'custom';
export type { CustomPalette };

export const LIGHT_QUERY = '(prefers-color-scheme: light)';

export const DEFAULT_LIGHT_PALETTE: CustomPalette = LIGHT_PALETTE;
export const DEFAULT_DARK_PALETTE: CustomPalette = {
  background: '#222328',
  surface: '#2b2e34',
  accent: '#2eb5d1',
  text: '#f0f1f2',
};

export function effectiveTheme(choice: ThemeChoice, systemPrefersLight: boolean): 'light' | 'dark' {
  if (choice === 'system') return systemPrefersLight ? 'light' : 'dark';
  return choice;
}

export function systemPrefersLight(): boolean {
  return typeof matchMedia === 'function' && matchMedia(LIGHT_QUERY).matches;
}

export function loadTheme(): ThemeChoice {
  return STORAGE.theme.read();
}

export function loadAppearance(): Appearance {
  return STORAGE.appearance.read();
}

export function loadCustomPalette(): CustomPalette {
  return STORAGE.customTheme.read();
}

export function applyTheme(
  root: HTMLElement,
  choice: ThemeChoice,
  prefersLight: boolean = systemPrefersLight(),
): void {
  root.dataset.theme = effectiveTheme(choice, prefersLight);
}

const mix = (first: string, percent: number, second: string) =>
  `color-mix(in srgb, ${first} ${percent}%, ${second})`;

// The 27 tokens of the custom appearance, as CSS expressions (the browser
// mixes them, so they follow the palette exactly).
export function customTokens(palette: CustomPalette): Record<string, string> {
  const { background: b, surface: s, accent: a, text: t } = palette;
  return {
    '--app-bg': b,
    '--app-button-bg': s,
    '--app-input-bg': mix(s, 88, 'white'),
    '--app-dialog-bg': s,
    '--app-dialog-chrome': mix(s, 90, b),
    '--app-dialog-backdrop': mix(b, 72, 'transparent'),
    '--app-dialog-shadow': `0 24px 68px ${mix(t, 24, 'transparent')}, 0 2px 12px ${mix(t, 12, 'transparent')}`,
    '--app-panel-shadow': `0 18px 48px ${mix(t, 18, 'transparent')}, inset 0 1px 0 ${mix(s, 88, 'white')}`,
    '--app-settings-row-bg': mix(s, 92, b),
    '--color-surface': s,
    '--color-surface-alt': mix(s, 82, b),
    '--color-surface-dim': mix(s, 88, b),
    '--color-surface-hover': mix(s, 88, t),
    '--color-surface-raised': mix(s, 92, 'white'),
    '--color-surface-solid': s,
    '--color-border': mix(t, 32, s),
    '--color-border-subtle': mix(t, 18, s),
    '--color-border-input': mix(t, 38, s),
    '--color-primary': a,
    '--color-primary-dark': mix(a, 82, 'black'),
    '--color-accent': a,
    '--color-ink': t,
    '--color-ink-muted': mix(t, 76, s),
    '--color-ink-faint': mix(t, 58, s),
    '--color-ink-dim': mix(t, 68, s),
    '--color-bar-text': t,
    '--color-bar-muted': mix(t, 62, s),
  };
}

export const CUSTOM_TOKEN_NAMES = Object.keys(customTokens(DEFAULT_LIGHT_PALETTE));

// Set through the style object: the page's security policy allows no inline
// style text.
export function applyAppearance(
  root: HTMLElement,
  appearance: Appearance,
  palette: CustomPalette,
): void {
  root.dataset.appearance = appearance;
  for (const name of CUSTOM_TOKEN_NAMES) root.style.removeProperty(name);
  if (appearance !== 'custom') return;
  for (const [name, value] of Object.entries(customTokens(palette))) {
    root.style.setProperty(name, value);
  }
}
