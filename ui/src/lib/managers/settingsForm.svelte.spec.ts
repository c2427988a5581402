import { describe, expect, it } from 'vitest';
import { AI_DEFAULTS } from '../logic/aiSettings';
import type { SavedSettings } from '../logic/settings';
import { SettingsForm } from './settingsForm.svelte';

const VALUES = { theme: 'dark' } as SavedSettings;

function form(
  saveAi: () => Promise<typeof AI_DEFAULTS>,
  onSave: () => Promise<void>,
  refusal = () => '',
) {
  const steps: string[] = [];
  const subject = new SettingsForm({
    saveAi: () => {
      steps.push('ai page');
      return saveAi();
    },
    onSaveAiSettings: () => steps.push('ai settings'),
    onSave: () => {
      steps.push('save');
      return onSave();
    },
    values: () => VALUES,
    refusal,
  });
  return { subject, steps };
}

describe('settings dialog save', () => {
  it('saves the AI page, hands its record over, then saves the rest; twice pressed saves once', async () => {
    let finish = () => {};
    const { subject, steps } = form(
      () => Promise.resolve(AI_DEFAULTS),
      () => new Promise<void>((resolve) => (finish = resolve)),
    );
    const first = subject.save();
    const second = subject.save();
    await second;
    expect(subject.saving).toBe(true);
    finish();
    await first;
    expect(steps).toEqual(['ai page', 'ai settings', 'save']);
    expect(subject.saving).toBe(false);
  });

  it('values it refuses are neither saved nor handed over, not even the AI page', async () => {
    let refusal = 'The server address of Gitea contains a password. Remove it before saving.';
    const { subject, steps } = form(
      () => Promise.resolve(AI_DEFAULTS),
      () => Promise.resolve(),
      () => refusal,
    );
    await subject.save();
    expect([steps, subject.error, subject.saving]).toEqual([[], refusal, false]);
    refusal = '';
    await subject.save();
    expect([steps, subject.error]).toEqual([['ai page', 'ai settings', 'save'], '']);
  });

  it('a failing AI page stops the save with its text', async () => {
    const { subject, steps } = form(
      () => Promise.reject(new Error('Please wait for AI settings to load.')),
      () => Promise.resolve(),
    );
    await subject.save();
    expect(steps).toEqual(['ai page']);
    expect(subject.error).toBe('Please wait for AI settings to load.');
  });

  it('a failing hand-over keeps the AI settings already in force and shows the text', async () => {
    const { subject, steps } = form(
      () => Promise.resolve(AI_DEFAULTS),
      () => Promise.reject('Storage refused'),
    );
    await subject.save();
    expect(steps).toEqual(['ai page', 'ai settings', 'save']);
    expect(subject.error).toBe('Storage refused');
    // The next attempt clears the old text first.
    const retry = subject.save();
    expect(subject.error).toBe('');
    await retry;
  });
});
