import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { callerFor } from './api/commands';
import { setBridge } from './api/bridge';
import { useStore } from './logic/storage';
import { saveSettingsInShell } from './managers/settingsSave';
import type { SavedSettings } from './logic/settings';
import { answerNotice, recordUsage, startAnalytics } from './usage';
import { defaultToolConfig } from './logic/tools';

const KEY = 'pelvark.analyticsSettings.v1';
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

let sent: { command: string; args?: Record<string, unknown> }[] = [];
let stored: Map<string, string>;
const invoke = (command: string, args?: Record<string, unknown>) => {
  sent.push({ command, args });
  return Promise.resolve(null);
};

beforeEach(() => {
  sent = [];
  stored = new Map();
  useStore({
    getItem: (key) => stored.get(key) ?? null,
    setItem: (key, value) => stored.set(key, value),
  });
  setBridge({ invoke, listen: () => Promise.resolve(() => {}) });
});
afterEach(() => {
  useStore(undefined);
  setBridge(undefined);
});

const names = () => sent.map((entry) => entry.command);

describe('consent at start', () => {
  it('first start: telemetry off, the notice shown, events dropped until the answer', async () => {
    expect(startAnalytics()).toBe(true);
    recordUsage('repository_opened', { changed_files: 3 });
    await settle();
    expect(sent).toEqual([{ command: 'set_telemetry_enabled', args: { enabled: false } }]);
  });

  it('Continue unticked stores the answer and records nothing', async () => {
    startAnalytics();
    answerNotice(false);
    recordUsage('help_opened');
    await settle();
    expect(JSON.parse(stored.get(KEY) ?? '')).toEqual({ enabled: false, noticeSeen: true });
    expect(sent.map((entry) => [entry.command, entry.args])).toEqual([
      ['set_telemetry_enabled', { enabled: false }],
      ['set_telemetry_enabled', { enabled: false }],
    ]);
  });

  it('Continue ticked switches telemetry on, then logs and tracks app_started', async () => {
    startAnalytics();
    answerNotice(true);
    await settle();
    expect(sent.slice(1)).toEqual([
      { command: 'set_telemetry_enabled', args: { enabled: true } },
      {
        command: 'plugin:analytics|track_event',
        args: { name: 'app_started', props: { first_run: 1 } },
      },
      {
        command: 'emit_frontend_log',
        args: {
          log: {
            level: 'info',
            message: 'app_started {"first_run":1}',
            eventName: 'product.app_started',
          },
        },
      },
    ]);
  });

  it('a later start after agreeing records app_started without a props field', async () => {
    stored.set(KEY, JSON.stringify({ enabled: true, noticeSeen: true }));
    expect(startAnalytics()).toBe(false);
    await settle();
    expect(sent[0]).toEqual({ command: 'set_telemetry_enabled', args: { enabled: true } });
    expect(sent).toContainEqual({
      command: 'plugin:analytics|track_event',
      args: { name: 'app_started' },
    });
  });

  it('a later start after declining keeps everything off', async () => {
    stored.set(KEY, JSON.stringify({ enabled: false, noticeSeen: true }));
    expect(startAnalytics()).toBe(false);
    recordUsage('help_opened');
    await settle();
    expect(names()).toEqual(['set_telemetry_enabled']);
  });
});

describe('settings save and analytics', () => {
  const values = (enabled: boolean): SavedSettings => ({
    analytics: { enabled, noticeSeen: true },
    theme: 'dark',
    appearance: 'classic',
    palette: { background: '#000000', surface: '#111111', accent: '#222222', text: '#ffffff' },
    language: 'de',
    autoRefresh: false,
    externalTools: defaultToolConfig([]),
    integrations: null,
    secrets: [{ provider: 'github', token: 't0ken' }],
  });
  const deps = {
    call: callerFor(invoke),
    language: () => 'en' as const,
    showError: () => {},
    autoRefresh: () => true,
    apply: () => {},
    refreshActive: () => {},
    close: () => {},
  };

  it('switch off: the token first, then telemetry off and no settings_saved', async () => {
    stored.set(KEY, JSON.stringify({ enabled: true, noticeSeen: true }));
    startAnalytics();
    await settle();
    sent = [];
    await saveSettingsInShell(values(false), deps);
    await settle();
    expect(names()).toEqual(['cred_save', 'set_telemetry_enabled']);
    expect(sent[1].args).toEqual({ enabled: false });
    expect(JSON.parse(stored.get(KEY) ?? '')).toEqual({ enabled: false, noticeSeen: true });
  });

  it('switch on: telemetry on, then settings_saved with the saved values', async () => {
    startAnalytics();
    await settle();
    sent = [];
    await saveSettingsInShell(values(true), deps);
    await settle();
    expect(names()).toEqual([
      'cred_save',
      'set_telemetry_enabled',
      'plugin:analytics|track_event',
      'emit_frontend_log',
    ]);
    expect(sent[2].args).toEqual({
      name: 'settings_saved',
      props: {
        analytics_enabled: 1,
        theme: 'dark',
        appearance: 'classic',
        language: 'de',
        auto_refresh: 0,
      },
    });
    expect(JSON.parse(stored.get(KEY) ?? '')).toEqual({ enabled: true, noticeSeen: true });
  });
});
