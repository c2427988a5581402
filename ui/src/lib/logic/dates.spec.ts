import { describe, expect, it } from 'vitest';
import {
  compactDate,
  dateTime,
  gitAge,
  gitAgeRefresh,
  relativeAge,
  roundedAgeRefresh,
  shortDate,
} from './dates';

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
    ['de', 'in the future', 'in der Zukunft'],
    ['de', '2 fortnights ago', '2 fortnights ago'],
  ])('%s: git age "%s" reads "%s"', (language, age, expected) => {
    expect(relativeAge(age, language)).toBe(expected);
  });
});

const S = 1000;
const M = 60 * S;
const H = 60 * M;
const D = 24 * H;
const THEN = Date.UTC(2026, 0, 1, 12, 0, 0);

describe('ages that move on while shown', () => {
  // git's wording at each step (the cases git's own date code draws).
  it.each([
    [0, '0 seconds ago'],
    [1 * S, '1 second ago'],
    [77 * S, '77 seconds ago'],
    [89 * S + 999, '89 seconds ago'],
    [90 * S, '2 minutes ago'],
    [89 * M + 29 * S, '89 minutes ago'],
    [89 * M + 30 * S, '2 hours ago'],
    [35 * H + 29 * M + 29 * S, '35 hours ago'],
    [36 * H, '2 days ago'],
    [13 * D, '13 days ago'],
    [14 * D, '2 weeks ago'],
    [70 * D, '2 months ago'],
    [365 * D, '1 year ago'],
    [400 * D, '1 year, 1 month ago'],
    [800 * D, '2 years, 2 months ago'],
    [2000 * D, '5 years ago'],
    [-5 * S, 'in the future'],
  ])('%i ms after reads "%s"', (age, expected) => {
    expect(gitAge(THEN, THEN + age)).toBe(expected);
  });

  // How soon the label looks again: every second while it counts seconds.
  it.each([
    ['just made', 0, S],
    ['mid-second', 10 * S + 300, 700],
    ['the last second before minutes', 89 * S, S],
    ['2 minutes, until "3 minutes" at 150 s', 90 * S, 60 * S],
    ['2 minutes and 10 s', 130 * S, 20 * S],
    ['2 hours, until "3 hours" at 149 min 30 s', 90 * M, 59 * M + 30 * S],
    ['days: hourly', 3 * D, H],
    ['in the future: when it arrives', -4 * S, 4 * S],
  ])('%s', (_, age, delay) => {
    expect(gitAgeRefresh(THEN, THEN + age)).toBe(delay);
  });

  it('never waits past a change of the label', () => {
    for (let age = 0; age < 3 * H; age += 7_919) {
      const delay = gitAgeRefresh(THEN, THEN + age);
      expect(delay).toBeGreaterThan(0);
      const text = gitAge(THEN, THEN + age);
      expect(gitAge(THEN, THEN + age + delay - 1)).toBe(text);
      if (age < 36 * H) expect(gitAge(THEN, THEN + age + delay)).not.toBe(text);
    }
  });

  it.each([
    ['just now, until "1m" at 30 s', 0, 30 * S],
    ['1m, until "2m" at 90 s', 40 * S, 50 * S],
    ['past an hour: each minute', 2 * H, M],
  ])('rounded ages: %s', (_, age, delay) => {
    expect(roundedAgeRefresh(THEN, THEN + age)).toBe(delay);
  });
});
