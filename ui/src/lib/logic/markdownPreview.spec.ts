import { describe, expect, it } from 'vitest';
import {
  htmlShape,
  MAX_PREVIEW_DEPTH,
  MAX_PREVIEW_ELEMENTS,
  MAX_PREVIEW_HTML,
  previewOutcome,
  withinPreviewBounds,
} from './markdownPreview';

describe('the preview bounds', () => {
  it.each([
    ['void and self-closed tags do not nest', '<p>a<br>b<hr><input type="checkbox"><x/></p>', 5, 1],
    ['closing tags end the nesting', '<ul><li><em>a</em></li><li>b</li></ul>', 4, 3],
    ['escaped text is no tag', '<p>&lt;div&gt;&lt;div&gt;</p>', 1, 1],
    ['an unclosed raw tag counts as nesting', '<div><div><div>', 3, 3],
    ['a stray closing tag never goes below zero', '</p></p><p>a</p>', 1, 1],
  ])('%s', (_, html, elements, depth) => {
    expect(htmlShape(html)).toEqual({ elements, depth });
  });

  it.each([
    ['a long plain paragraph', `<p>${'word '.repeat(100_000)}</p>`, true],
    ['output over the length bound', `<p>${'x'.repeat(MAX_PREVIEW_HTML)}</p>`, false],
    ['elements at the bound', '<br>'.repeat(MAX_PREVIEW_ELEMENTS), true],
    ['one element over the bound', '<br>'.repeat(MAX_PREVIEW_ELEMENTS + 1), false],
    ['nesting at the bound', '<blockquote>'.repeat(MAX_PREVIEW_DEPTH), true],
    ['nesting over the bound', '<blockquote>'.repeat(MAX_PREVIEW_DEPTH + 1), false],
  ])('%s: %s', (_, html, within) => {
    expect(withinPreviewBounds(html)).toBe(within);
  });
});

describe('what the preview renders and refuses', () => {
  it.each([
    ['ordinary Markdown', '# T\n\n**b** and a [link](https://example.com)', '<strong>b</strong>'],
    ['100,000 characters of plain words', 'word '.repeat(20_000), '<p>word word'],
    ['a few quotes deep', '> > > deep', '<blockquote>'],
  ])('renders %s', (_, text, part) => {
    const outcome = previewOutcome(text);
    expect(outcome.kind).toBe('html');
    if (outcome.kind === 'html') expect(outcome.html).toContain(part);
  });

  it.each([
    // The parser's own stack gives out: the error is a refusal, not a throw.
    ['quotes nested 10,000 deep', `${'> '.repeat(10_000)}a`],
    [
      'lists nested past the depth bound',
      [...Array(40).keys()].map((n) => `${'  '.repeat(n)}- a`).join('\n'),
    ],
    ['a list of more items than the element bound', '- a\n'.repeat(MAX_PREVIEW_ELEMENTS)],
  ])('refuses %s', (_, text) => {
    expect(previewOutcome(text)).toEqual({ kind: 'refused' });
  });
});
