import { describe, expect, it } from 'vitest';
import { compactDate, shortDate } from './dates';

// Midday, so that the test machine's time zone keeps the calendar day.
const NOON = '2023-11-19T12:00:00Z';

describe('commit dates', () => {
  it.each([
    ['en', 'Nov 19, 2023', '11/19/23'],
    ['de', '19. Nov. 2023', '19.11.23'],
  ])('%s: short and compact forms', (language, short, compact) => {
    expect(shortDate(NOON, language)).toBe(short);
    expect(compactDate(NOON, language)).toBe(compact);
  });

  it('shows a date it cannot read as given', () => {
    expect(compactDate('yesterday', 'en')).toBe('yesterday');
  });
});
