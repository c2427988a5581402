import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { callerFor } from '../api/commands';
import { AI_DEFAULTS, aiCommandArgs, loadAiSettings, saveAiSettings } from './aiSettings';
import { useStore } from './storage';

const KEY = 'pelvark.aiSettings.v1';
let stored: Map<string, string>;

beforeEach(() => {
  stored = new Map();
  useStore({
    getItem: (key) => stored.get(key) ?? null,
    setItem: (key, value) => stored.set(key, value),
  });
});
afterEach(() => useStore(undefined));

describe('AI settings record', () => {
  it.each([
    ['missing', undefined, AI_DEFAULTS],
    ['not JSON', '{oops', AI_DEFAULTS],
    ['not an object', '[1,2]', AI_DEFAULTS],
    [
      'unknown provider',
      '{"provider":"gemini","openaiModel":"gpt-x"}',
      { ...AI_DEFAULTS, openaiModel: 'gpt-x' },
    ],
    [
      'fields of the wrong type',
      '{"provider":"custom","customModel":7,"customBaseUrl":"http://h/v1"}',
      { ...AI_DEFAULTS, provider: 'custom', customBaseUrl: 'http://h/v1' },
    ],
  ])('loads %s', (_name, raw, expected) => {
    if (raw !== undefined) stored.set(KEY, raw);
    expect(loadAiSettings()).toEqual(expected);
  });

  it('saves merged over the stored object, so unknown fields survive', () => {
    stored.set(KEY, '{"provider":"openai","temperature":0.2}');
    saveAiSettings({ ...AI_DEFAULTS, provider: 'anthropic' });
    expect(JSON.parse(stored.get(KEY) ?? '')).toEqual({
      ...AI_DEFAULTS,
      provider: 'anthropic',
      temperature: 0.2,
    });
    stored.set(KEY, '"text"');
    saveAiSettings(AI_DEFAULTS);
    expect(JSON.parse(stored.get(KEY) ?? '')).toEqual(AI_DEFAULTS);
  });
});

describe('AI command arguments', () => {
  function keyring(stored: Record<string, string>) {
    const loads: unknown[] = [];
    const call = callerFor((_command, args) => {
      loads.push(args);
      const password = stored[args?.key as string];
      return Promise.resolve(password === undefined ? null : { username: 'api-key', password });
    });
    return { call, loads };
  }

  it('takes provider, model, key and base URL from the settings in force', async () => {
    const { call, loads } = keyring({ 'ai:anthropic': 'sk-ant', 'ai:custom': '' });
    const settings = {
      ...AI_DEFAULTS,
      anthropicModel: 'claude-y',
      customModel: 'llama3.1',
      customBaseUrl: 'http://l/v1',
    };
    await expect(aiCommandArgs({ ...settings, provider: 'openai' }, call)).resolves.toEqual({
      provider: 'openai',
      model: 'gpt-4o-mini',
    });
    await expect(aiCommandArgs({ ...settings, provider: 'anthropic' }, call)).resolves.toEqual({
      provider: 'anthropic',
      model: 'claude-y',
      apiKey: 'sk-ant',
    });
    await expect(aiCommandArgs({ ...settings, provider: 'custom' }, call)).resolves.toEqual({
      provider: 'custom',
      model: 'llama3.1',
      baseUrl: 'http://l/v1',
    });
    // Read anew for every call.
    expect(loads).toEqual([{ key: 'ai:openai' }, { key: 'ai:anthropic' }, { key: 'ai:custom' }]);
  });
});
