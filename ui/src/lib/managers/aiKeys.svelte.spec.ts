import { afterEach, describe, expect, it, vi } from 'vitest';
import { callerFor } from '../api/commands';
import { AI_DEFAULTS } from '../logic/aiSettings';
import { AiKeys, ERROR_LINE_MS } from './aiKeys.svelte';

type Answer = (args: Record<string, unknown> | undefined) => Promise<unknown>;

function keyring(stored: Record<string, string>, answers: Record<string, Answer> = {}) {
  const sent: [string, Record<string, unknown> | undefined][] = [];
  const invoke = (command: string, args?: Record<string, unknown>) => {
    sent.push([command, args]);
    if (answers[command]) return answers[command](args);
    if (command === 'cred_load') {
      const password = stored[args?.key as string];
      return Promise.resolve(password === undefined ? null : { username: 'api-key', password });
    }
    return Promise.resolve(null);
  };
  return { sent, keys: new AiKeys(callerFor(invoke)) };
}

const writes = (sent: [string, Record<string, unknown> | undefined][]) =>
  sent.filter(([command]) => command !== 'cred_load');

afterEach(() => vi.useRealTimers());

describe('AI keys: saveSettings', () => {
  it('refuses while the keys are still loading, and writes nothing', async () => {
    const never: Answer = () => new Promise(() => {});
    const { keys, sent } = keyring({}, { cred_load: never });
    void keys.start(AI_DEFAULTS);
    await expect(keys.saveSettings()).rejects.toThrow('Please wait for AI settings to load.');
    expect(writes(sent)).toEqual([]);
  });

  it('refuses an endpoint holding a password, and writes no key', async () => {
    const { keys, sent } = keyring({});
    await keys.start(AI_DEFAULTS);
    keys.customBaseUrl = 'https://user:secret@llm.example.org/v1';
    keys.keys.custom = 'new key';
    expect(keys.endpointHoldsPassword).toBe(true);
    await expect(keys.saveSettings()).rejects.toThrow(
      'The AI endpoint address contains a password. Remove it before saving.',
    );
    await expect(keys.saveSettings('de')).rejects.toThrow(
      'Die Endpunkt-Adresse der KI enthält ein Passwort.',
    );
    expect(writes(sent)).toEqual([]);
  });

  it('never overwrites or deletes a key whose stored value could not be read', async () => {
    const { keys, sent } = keyring(
      {},
      { cred_load: () => Promise.reject('Keychain unavailable: locked') },
    );
    await keys.start(AI_DEFAULTS);
    expect(keys.error).toBe('Keychain unavailable: locked');
    // Unchanged keys still save (nothing is written for them).
    await expect(keys.saveSettings()).resolves.toEqual(AI_DEFAULTS);
    keys.keys.anthropic = 'sk-ant-new';
    await expect(keys.saveSettings()).rejects.toThrow(
      'API keys could not be loaded. Existing credentials have been preserved.',
    );
    keys.keys.anthropic = '';
    keys.keys.openai = '';
    await keys.saveSettings();
    expect(writes(sent)).toEqual([]);
  });

  it('touches nothing unchanged, saves a changed key trimmed and deletes an emptied one', async () => {
    const { keys, sent } = keyring({ 'ai:openai': 'sk-old', 'ai:custom': 'local' });
    await keys.start(AI_DEFAULTS);
    expect(keys.keys).toEqual({ openai: 'sk-old', anthropic: '', custom: 'local' });
    await keys.saveSettings();
    expect(writes(sent)).toEqual([]);

    keys.keys.openai = '';
    keys.keys.anthropic = '  sk-ant-123 \t';
    await keys.saveSettings();
    expect(writes(sent)).toEqual([
      ['cred_delete', { key: 'ai:openai' }],
      [
        'cred_save',
        { key: 'ai:anthropic', username: 'api-key', password: 'sk-ant-123', mode: 'credentials' },
      ],
    ]);
    // Saved once: a second save finds them unchanged.
    sent.length = 0;
    await keys.saveSettings();
    expect(writes(sent)).toEqual([]);
  });

  it('answers the record with trimmed fields and the default models for empty ones', async () => {
    const { keys } = keyring({});
    await keys.start({ ...AI_DEFAULTS, provider: 'custom' });
    keys.openaiModel = '  ';
    keys.anthropicModel = ' claude-x ';
    keys.customBaseUrl = ' http://localhost:11434/v1 ';
    keys.customModel = '  ';
    await expect(keys.saveSettings()).resolves.toEqual({
      provider: 'custom',
      openaiModel: 'gpt-4o-mini',
      anthropicModel: 'claude-x',
      customBaseUrl: 'http://localhost:11434/v1',
      customModel: '',
    });
  });

  it('shows a failing save in its error line for 6 s, a newer message restarting the wait', async () => {
    vi.useFakeTimers();
    const { keys } = keyring(
      {},
      { cred_save: () => Promise.reject('Saving to keychain failed: x') },
    );
    await keys.start(AI_DEFAULTS);
    keys.keys.openai = 'sk-1';
    await expect(keys.saveSettings()).rejects.toThrow('Saving to keychain failed: x');
    vi.advanceTimersByTime(4000);
    keys.showError('later');
    vi.advanceTimersByTime(4000);
    expect(keys.error).toBe('later');
    vi.advanceTimersByTime(ERROR_LINE_MS - 4000);
    expect(keys.error).toBe('');
  });
});
