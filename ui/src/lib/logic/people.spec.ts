import { describe, expect, it } from 'vitest';
import {
  displayName,
  labelColour,
  labelTone,
  personChip,
  sameNames,
  stateLabel,
  stateTone,
} from './people';

describe('display names', () => {
  it.each([
    [{ name: ' Ada Lovelace ', username: 'ada' }, 'Ada Lovelace'],
    [{ name: 'ada@example.com', username: ' ada ' }, 'ada'],
    [{ name: '', username: 'ada' }, 'ada'],
    [{ name: 'a@b', username: 'c@d' }, 'User'],
    [{ name: ' ', username: '' }, 'User'],
  ])('%j', (user, expected) => {
    expect(displayName(user, 'en')).toBe(expected);
  });
  it('says "Benutzer" in German', () => {
    expect(displayName({ name: '', username: 'x@y' }, 'de')).toBe('Benutzer');
  });
});

describe('person chip', () => {
  it.each([
    [[], false, { initials: '', text: '—', title: '—' }],
    [['ada.lovelace'], false, { initials: 'AL', text: 'ada.lovelace', title: 'ada.lovelace' }],
    [
      ['Grace B. Hopper', 'ada'],
      false,
      { initials: 'GB', text: 'Grace B. Hopper +1', title: 'Grace B. Hopper, ada' },
    ],
    [['ada'], false, { initials: 'A', text: 'ada', title: 'ada' }],
    [['ada'], true, { initials: 'AD', text: '', title: 'ada' }],
    [['mary-jane_w'], true, { initials: 'MJ', text: '', title: 'mary-jane_w' }],
  ])('%j compact %s', (names, compact, expected) => {
    expect(personChip(names, '—', compact)).toEqual(expected);
  });
});

describe('tones', () => {
  it.each([
    ['Closed', 'done'],
    ['Geschlossen', 'done'],
    ['closed soon', 'neutral'],
    ['In Review', 'review'],
    ['QA', 'review'],
    ['quality', 'neutral'],
    ['Prüfung', 'review'],
    ['In Progress', 'active'],
    ['In Bearbeitung', 'active'],
    ['New', 'neutral'],
  ])('state %s', (state, tone) => {
    expect(stateTone(state)).toBe(tone);
  });

  it.each([
    ['Bug', 'red'],
    ['Fehlerbericht', 'red'],
    ['feature-request', 'blue'],
    ['Verbesserung', 'blue'],
    ['docs', 'neutral'],
  ])('label %s', (name, tone) => {
    expect(labelTone(name)).toBe(tone);
  });

  it('German state labels only for open and closed', () => {
    expect(['open', 'Opened', 'closed', 'merged'].map((state) => stateLabel(state, 'de'))).toEqual([
      'Offen',
      'Offen',
      'Geschlossen',
      'merged',
    ]);
    expect(stateLabel('open', 'en')).toBe('open');
  });

  it('label colour: own six digits, else the available label of the name, else none', () => {
    const available = [{ name: 'bug', color: '#AA0000' }];
    expect(labelColour({ name: 'x', color: '#00ff00' }, available)).toBe('#00ff00');
    expect(labelColour({ name: 'bug', color: 'red' }, available)).toBe('#AA0000');
    expect(labelColour({ name: 'docs', color: '#fff' }, available)).toBeNull();
  });

  it('removing and re-adding a label is no change', () => {
    expect(sameNames([{ name: 'b' }, { name: 'a' }], [{ name: 'a' }, { name: 'b' }])).toBe(true);
    expect(sameNames([{ name: 'a' }], [{ name: 'a' }, { name: 'b' }])).toBe(false);
  });
});
