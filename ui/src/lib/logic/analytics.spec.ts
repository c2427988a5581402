import { describe, expect, it } from 'vitest';
import { LOG_LIMIT, scrub, USAGE_EVENTS, usageLogMessage } from './analytics';

describe('scrub', () => {
  it('replaces address, path, secret and e-mail and keeps the rest', () => {
    expect(
      scrub(
        'Fetch https://example.com/org/repo.git?x=1 failed in /home/anna/work/app: token=ghp_abc123 for anna@example.org now',
      ),
    ).toBe('Fetch [url] failed in [path]: token=[redacted] for [email] now');
  });

  it.each([
    ['url, any case', 'see HTTP://Host/a b', 'see [url] b'],
    ['windows path', 'at C:\\Users\\me\\x.txt done', 'at [path] done'],
    ['unix path ends at a forbidden character', 'open "/tmp/a b"', 'open "[path] b"'],
    ['a lone slash is a path', 'a / b', 'a [path] b'],
    ['password with colon and blanks', 'Password :  hunter2 rest', 'Password=[redacted] rest'],
    ['authorization header', 'authorization: Bearer', 'authorization=[redacted]'],
    ['secret and credential', 'SECRET=x credential=y', 'SECRET=[redacted] credential=[redacted]'],
    ['e-mail address', 'by first.last+tag@mail.example.de.', 'by [email].'],
    ['plain text', 'Commit failed.', 'Commit failed.'],
  ])('%s', (_name, input, output) => {
    expect(scrub(input)).toBe(output);
  });

  it('cuts to 2048 characters', () => {
    expect(scrub('x'.repeat(5000))).toHaveLength(LOG_LIMIT);
    expect(LOG_LIMIT).toBe(2048);
  });
});

describe('usage events', () => {
  it('lists all 120 event names once, in snake case', () => {
    const names = Object.keys(USAGE_EVENTS);
    expect(names).toHaveLength(120);
    for (const name of names) expect(name).toMatch(/^[a-z]+(_[a-z]+)*$/);
  });

  it('logs the bare name without properties and the JSON after a blank with them', () => {
    expect(usageLogMessage('help_opened', undefined)).toBe('help_opened');
    expect(usageLogMessage('help_opened', {})).toBe('help_opened');
    expect(usageLogMessage('blame_opened', { lines: 3 })).toBe('blame_opened {"lines":3}');
  });
});
