import { describe, expect, it } from 'vitest';
import { compactDate, dateTime, relativeAge, shortDate } from './dates';

// Midday, so that the test machine's time zone keeps the calendar day.
const NOON = '2023-11-19T12:00:00Z';

describe('commit dates', () => {
  it.each([
    ['en', 'Nov 19, 2023', '11/19/23', /^Nov 19, 2023, \d{1,2}:00\s[AP]M$/],
    ['de', '19. Nov. 2023', '19.11.23', /^19\.11\.2023, \d{2}:00$/],
  ])('%s: short, compact and date-with-time forms', (language, short, compact, withTime) => {
    expect(shortDate(NOON, language)).toBe(short);
    expect(compactDate(NOON, language)).toBe(compact);
    expect(dateTime(NOON, language)).toMatch(withTime);
  });

  it('shows a date it cannot read as given', () => {
    expect(compactDate('yesterday', 'en')).toBe('yesterday');
    expect(dateTime('', 'de')).toBe('');
  });

  it.each([
    ['en', '6 minutes ago', '6 minutes ago'],
    ['de', '6 minutes ago', 'vor 6 Minuten'],
    ['de', '1 minute ago', 'vor 1 Minute'],
    ['de', '1 day ago', 'vor 1 Tag'],
    ['de', '3 days ago', 'vor 3 Tagen'],
    ['de', '2 years, 1 month ago', 'vor 2 Jahren und 1 Monat'],
    ['de', '10 seconds ago', 'vor 10 Sekunden'],
    ['de', 'in the future', 'in the future'],
    ['de', '2 fortnights ago', '2 fortnights ago'],
  ])('%s: git age "%s" reads "%s"', (language, age, expected) => {
    expect(relativeAge(age, language)).toBe(expected);
  });
});
