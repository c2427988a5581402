import { describe, expect, it } from 'vitest';
import { noteFailureText } from './notes';
import type { Language } from '../texts/language';

describe('note failure text', () => {
  it.each([
    ['plain failures stay as they are', 'Git command failed: x', 'en', 'Git command failed: x'],
    [
      "git's remote line",
      'AUTH_FAILED:fatal: auth\nremote: Invalid token\n',
      'en',
      'remote: Invalid token Sign in to this remote using Pull or Push first.',
    ],
    [
      'the first line without a remote line',
      'AUTH_FAILED:\n\nfatal: denied\nmore',
      'en',
      'fatal: denied Sign in to this remote using Pull or Push first.',
    ],
    [
      'nothing after the prefix, in German',
      'AUTH_FAILED:',
      'de',
      'Anmeldung fehlgeschlagen. Bitte zuerst über Pull oder Push bei diesem Remote anmelden.',
    ],
  ])('%s', (_case, message, language, expected) => {
    expect(noteFailureText(message, language as Language)).toBe(expected);
  });
});
