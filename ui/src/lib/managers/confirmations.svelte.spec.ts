import { describe, expect, it } from 'vitest';
import { Confirmations } from './confirmations.svelte';

const request = { title: 'Abort rebase?', message: 'The rebase stops.' };

describe('asking for confirmation', () => {
  it('answers with the value and tick when confirmed, and closes', async () => {
    const confirmations = new Confirmations();
    const answer = confirmations.ask(request);
    expect(confirmations.request).toBe(request);
    confirmations.confirm({ checked: true, value: 'as typed ' });
    await expect(answer).resolves.toEqual({ confirmed: true, checked: true, value: 'as typed ' });
    expect(confirmations.request).toBeNull();
  });

  it('answers a cancel with the cancelled result', async () => {
    const confirmations = new Confirmations();
    const answer = confirmations.askYesNo(request);
    confirmations.cancel();
    await expect(answer).resolves.toBe(false);
  });

  it('cancels the open request when another one is asked', async () => {
    const confirmations = new Confirmations();
    const first = confirmations.ask(request);
    const second = { ...request, title: 'Abort cherry-pick?' };
    const later = confirmations.ask(second);
    await expect(first).resolves.toEqual({ confirmed: false, value: '', checked: false });
    expect(confirmations.request).toBe(second);
    confirmations.confirm({ checked: false, value: '' });
    await expect(later).resolves.toMatchObject({ confirmed: true });
  });
});
