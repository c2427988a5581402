// The settings dialog's rules that need no screen: the colours of the theme
// generator, and the values the dialog hands to the shell on save.
import type { Language } from '../texts/language';
import type { ExternalToolConfig } from './tools';
import {
  type Appearance,
  type CustomPalette,
  DEFAULT_DARK_PALETTE,
  DEFAULT_LIGHT_PALETTE,
  type ThemeChoice,
} from './theme';

export type SettingsPage = 'general' | 'tools' | 'integrations' | 'ai';

export interface PendingSecretChange {
  provider: string;
  accountId?: string;
  token?: string;
  removeToken?: boolean;
}

export interface SavedSettings {
  analytics: { enabled: boolean; noticeSeen: boolean };
  theme: ThemeChoice;
  appearance: Appearance;
  palette: CustomPalette;
  language: Language;
  autoRefresh: boolean;
  externalTools: ExternalToolConfig;
  integrations: Record<string, unknown> | null;
  secrets: PendingSecretChange[];
}

// The browser's own colour parser: a colour text to its computed form
// ("rgb(…)" or "rgba(…)"), or null when it cannot be parsed.
export type ColourParser = (value: string) => string | null;

const SIX_DIGITS = /^#[0-9a-fA-F]{6}$/;
const RGB = /^rgba?\(\s*([\d.]+)[\s,]+([\d.]+)[\s,]+([\d.]+)/i;

const hex = (channel: string) =>
  Math.max(0, Math.min(255, Math.round(Number(channel))))
    .toString(16)
    .padStart(2, '0');

// A colour as lower-case "#rrggbb", alpha dropped; null when unreadable.
export function normaliseColour(value: string, parse: ColourParser): string | null {
  const trimmed = value.trim();
  if (SIX_DIGITS.test(trimmed)) return trimmed.toLowerCase();
  if (trimmed === '') return null;
  const parsed = parse(trimmed);
  const match = parsed === null ? null : RGB.exec(parsed.trim());
  if (!match) return null;
  return `#${hex(match[1])}${hex(match[2])}${hex(match[3])}`;
}

export function defaultPalette(theme: ThemeChoice): CustomPalette {
  return { ...(theme === 'dark' ? DEFAULT_DARK_PALETTE : DEFAULT_LIGHT_PALETTE) };
}

// The tokens each palette slot is seeded from.
export const SEED_TOKENS: Record<keyof CustomPalette, string> = {
  background: '--app-bg',
  surface: '--color-surface',
  accent: '--color-accent',
  text: '--color-ink',
};

// The palette of the colours on screen now; an unreadable token takes the
// default palette's colour for its slot.
export function seedPalette(
  token: (name: string) => string,
  parse: ColourParser,
  theme: ThemeChoice,
): CustomPalette {
  const fallback = defaultPalette(theme);
  const out = { ...fallback };
  for (const slot of Object.keys(SEED_TOKENS) as (keyof CustomPalette)[]) {
    out[slot] = normaliseColour(token(SEED_TOKENS[slot]), parse) ?? fallback[slot];
  }
  return out;
}

// Choosing a design style: only a first switch to Custom seeds the palette.
export function paletteAfterChoice(
  current: Appearance,
  chosen: Appearance,
  palette: CustomPalette,
  seed: () => CustomPalette,
): CustomPalette {
  return chosen === 'custom' && current !== 'custom' ? seed() : palette;
}

// Colour texts through a throw-away element's computed style.
export function browserColourParser(document: Document): ColourParser {
  return (value) => {
    const probe = document.createElement('span');
    probe.style.color = '';
    probe.style.color = value;
    if (probe.style.color === '') return null;
    document.body.append(probe);
    try {
      return getComputedStyle(probe).color || null;
    } finally {
      probe.remove();
    }
  };
}
