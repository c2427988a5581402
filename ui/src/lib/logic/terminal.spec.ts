import { describe, expect, it } from 'vitest';
import {
  browserLink,
  findLinks,
  terminalColours,
  terminalFont,
  terminalSessionId,
} from './terminal';

describe('terminal helpers', () => {
  it('gives every panel start its own session id under the repository', () => {
    expect(terminalSessionId('/work/repo', 'a1')).toBe('repo:/work/repo:a1');
    expect(terminalSessionId('/work/repo', 'b2')).not.toBe(terminalSessionId('/work/repo', 'a1'));
  });

  it('takes theme colours and falls back where a variable is empty', () => {
    const theme: Record<string, string> = { '--color-ink': ' #101010 ', '--color-accent': '' };
    const colours = terminalColours((name) => theme[name] ?? '');
    expect(colours.foreground).toBe('#101010');
    expect(colours.background).toBe('#12141a');
    expect(colours.brightBlue).toBe('#7aa2ff');
    expect(colours.selectionBackground).toBe('rgba(79, 140, 255, 0.32)');
    expect(terminalFont(() => '')).toBe('monospace');
    expect(terminalFont(() => ' "Fira Code" ')).toBe('"Fira Code"');
  });

  it.each([
    ['https://example.org/a?b=1', 'https://example.org/a?b=1'],
    ['http://127.0.0.1:8080/', 'http://127.0.0.1:8080/'],
    ['javascript:alert(1)', null],
    ['file:///etc/passwd', null],
    ['quarn://localhost/index.html', null],
    ['not a link', null],
  ])('opens %s only when it is a web address', (text, expected) => {
    expect(browserLink(text)).toBe(expected);
  });

  it('finds addresses in a line without the punctuation around them', () => {
    expect(findLinks('see https://example.org/x. and (http://a.b/c), ftp://x')).toEqual([
      { start: 4, text: 'https://example.org/x' },
      { start: 32, text: 'http://a.b/c' },
    ]);
    expect(findLinks('plain text')).toEqual([]);
  });
});
