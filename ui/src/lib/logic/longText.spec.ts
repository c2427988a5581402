import { describe, expect, it } from 'vitest';
import { cutAt, excerpt, shownPart } from './longText';

describe('portions of a long text', () => {
  it.each([
    ['a text shorter than the cut', 'short', 10, 5],
    ['after the last line break near the cut', 'aaaaaaaaa\nbbbbbbbbbb\ncc', 22, 21],
    ['after the last space near the cut', 'aaaaaaaaaaaaaaaaaa bbbbbbbbbbb', 20, 19],
    ['at the cut when no break is near', 'a\n' + 'x'.repeat(40), 30, 30],
    ['before a surrogate pair the cut would split', 'x'.repeat(9) + '😀', 10, 9],
  ])('%s', (_, text, at, end) => {
    expect(cutAt(text, at)).toBe(end);
  });

  it('shows more portion by portion until the whole text is shown', () => {
    const text = 'word '.repeat(100);
    expect(shownPart(text, 1, 100)).toEqual({ text: text.slice(0, 100), more: true });
    expect(shownPart(text, 5, 100)).toEqual({ text, more: false });
    expect(shownPart('', 1, 100)).toEqual({ text: '', more: false });
  });
});

describe('comment excerpts', () => {
  it.each([
    ['a short comment as it is', 'Looks good', 'Looks good'],
    ['lines joined, blank ones left out', 'First\n\n  second  \nthird', 'First second third'],
    ['a long comment cut at a space', 'word '.repeat(100), `${'word '.repeat(5).trimEnd()} …`],
    ['a huge single line cut at the length', 'x'.repeat(5_000_000), `${'x'.repeat(25)} …`],
  ])('%s', (_, text, expected) => {
    expect(excerpt(text, 25)).toBe(expected);
  });
});
