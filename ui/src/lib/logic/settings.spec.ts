import { describe, expect, it } from 'vitest';
import {
  type ColourParser,
  defaultPalette,
  normaliseColour,
  paletteAfterChoice,
  seedPalette,
} from './settings';
import { DEFAULT_DARK_PALETTE, DEFAULT_LIGHT_PALETTE } from './theme';

// Stands in for the browser's parser: a few named forms, else unparsable.
const parse: ColourParser = (value) =>
  ({
    '#fff': 'rgb(255, 255, 255)',
    'rgb(1 2 3)': 'rgb(1, 2, 3)',
    'rgba(16, 32, 48, 0.5)': 'rgba(16, 32, 48, 0.5)',
    'color-mix(in srgb, red 50%, blue)': 'rgb(128, 0, 128)',
  })[value] ?? null;

describe('theme generator colours', () => {
  it.each([
    ['six digits, lower-cased', '  #A1B2C3 ', '#a1b2c3'],
    ['short hex through the parser', '#fff', '#ffffff'],
    ['rgb', 'rgb(1 2 3)', '#010203'],
    ['rgba drops alpha', 'rgba(16, 32, 48, 0.5)', '#102030'],
    ['a mix the browser resolves', 'color-mix(in srgb, red 50%, blue)', '#800080'],
    ['unparsable', 'not-a-colour', null],
    ['empty', '', null],
  ])('%s', (_name, input, output) => {
    expect(normaliseColour(input, parse)).toBe(output);
  });

  it('seeds from the tokens on screen, an unreadable slot from the theme default', () => {
    const tokens: Record<string, string> = {
      '--app-bg': ' #F4F6FA',
      '--color-surface': '#fff',
      '--color-accent': 'bogus',
      '--color-ink': 'rgb(1 2 3)',
    };
    const token = (name: string) => tokens[name] ?? '';
    expect(seedPalette(token, parse, 'dark')).toEqual({
      background: '#f4f6fa',
      surface: '#ffffff',
      accent: DEFAULT_DARK_PALETTE.accent,
      text: '#010203',
    });
    expect(seedPalette(() => '', parse, 'system')).toEqual(DEFAULT_LIGHT_PALETTE);
  });

  it('seeds only on the first switch to Custom', () => {
    const edited = { ...DEFAULT_LIGHT_PALETTE, accent: '#123456' };
    const seed = () => DEFAULT_DARK_PALETTE;
    expect(paletteAfterChoice('modern', 'custom', edited, seed)).toBe(DEFAULT_DARK_PALETTE);
    expect(paletteAfterChoice('custom', 'custom', edited, seed)).toBe(edited);
    expect(paletteAfterChoice('custom', 'classic', edited, seed)).toBe(edited);
  });

  it('resets to the dark default only for the dark theme', () => {
    expect(defaultPalette('dark')).toEqual(DEFAULT_DARK_PALETTE);
    expect(defaultPalette('light')).toEqual(DEFAULT_LIGHT_PALETTE);
    expect(defaultPalette('system')).toEqual(DEFAULT_LIGHT_PALETTE);
  });
});
