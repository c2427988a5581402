// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { markedText } from './textMarks';

// The element's children: marked pieces in brackets.
const shown = (node: HTMLElement) =>
  [...node.childNodes]
    .map((child) => (child.nodeName === 'MARK' ? `[${child.textContent}]` : child.textContent))
    .join('|');

describe('marked text', () => {
  it('marks each occurrence, as text only, and follows each update', () => {
    const node = document.createElement('span');
    const marks = markedText(node, ['<b>Ada</b> ada', 'ADA']);
    expect(shown(node)).toBe('<b>|[Ada]|</b> |[ada]');
    expect(node.querySelector('b')).toBeNull();
    // The same run of pieces keeps its nodes; another is drawn anew.
    const mark = node.querySelector('mark');
    marks.update(['<i>ADA</i> adA', 'ada']);
    expect(shown(node)).toBe('<i>|[ADA]|</i> |[adA]');
    expect(node.querySelector('mark')).toBe(mark);
    marks.update(['<i>Ada</i> ada!', 'ADA']);
    expect(shown(node)).toBe('<i>|[Ada]|</i> |[ada]|!');
    marks.update(['<b>Ada</b> ada', '']);
    expect(shown(node)).toBe('<b>Ada</b> ada');
    marks.update(['other', 'x']);
    expect(shown(node)).toBe('other');
  });

  it('leaves a text without matches as it is when only the search changes', () => {
    const node = document.createElement('span');
    const marks = markedText(node, ['plain text', '']);
    const text = node.firstChild;
    marks.update(['plain text', 'zz']);
    marks.update(['plain text', 'zzz']);
    expect(node.firstChild).toBe(text);
    marks.update(['other text', 'zzz']);
    expect(node.firstChild).toBe(text);
    expect(shown(node)).toBe('other text');
    marks.update(['plain text', 'text']);
    expect(shown(node)).toBe('plain |[text]');
    marks.update(['plain', '']);
    expect(shown(node)).toBe('plain');
  });
});
