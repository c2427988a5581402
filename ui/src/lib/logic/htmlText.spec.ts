// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import { displayText, htmlToText, MAX_PARSED_HTML, scanHtmlText } from './htmlText';

describe('HTML to text', () => {
  const cases: [string, string, string][] = [
    ['paragraphs end with a newline', '<p>One</p><p>Two</p>', 'One\nTwo'],
    ['line breaks become newlines', 'a<br>b<br/>c', 'a\nb\nc'],
    ['list items and divisions', '<ul><li>x</li><li>y</li></ul><div>z</div>tail', 'x\ny\nz\ntail'],
    [
      'script and style are dropped',
      '<style>p{}</style><p>Keep</p><script>alert(1)</script>',
      'Keep',
    ],
    ['script inside a paragraph', '<p>a<script>evil()</script>b</p>', 'ab'],
    [
      'entities are decoded, tags are not text',
      '<b>1 &lt; 2 &amp;&amp; &quot;x&quot;</b>',
      '1 < 2 && "x"',
    ],
    ['the result is trimmed', '<div><br></div>  <p> hi </p>\n', 'hi'],
    [
      'markup that only looks like text stays text',
      '&lt;img src=x onerror=alert(1)&gt;',
      '<img src=x onerror=alert(1)>',
    ],
    ['empty', '   ', ''],
  ];
  it.each(cases)('%s', (_, html, expected) => expect(htmlToText(html)).toBe(expected));
  // Long markup is scanned instead of parsed, to the same text.
  it.each(cases)('scanned: %s', (_, html, expected) => expect(scanHtmlText(html)).toBe(expected));

  it.each([
    ['numeric entities', '&#65;&#x42;&#0;&#xD800;', 'AB\ufffd\ufffd'],
    ['a "<" that opens no tag', 'a < b and 1 <2', 'a < b and 1 <2'],
    ['an unknown entity stays as written', '&bogus; &copy;', '&bogus; &copy;'],
  ])('scanned: %s', (_, html, expected) => expect(scanHtmlText(html)).toBe(expected));

  it.each([
    ['a script never closed', '<p>kept</p><script>'.repeat(200_000), 'kept'],
    ['"<" without ">"', `start ${'<a'.repeat(1_000_000)}`, 'start'],
  ])('reads hostile markup past the parsed length in one pass: %s', (_, html, start) => {
    expect(html.length).toBeGreaterThan(MAX_PARSED_HTML);
    expect(htmlToText(html).startsWith(start)).toBe(true);
  });

  afterEach(() => {
    delete (globalThis as { hit?: unknown }).hit;
  });

  it('never runs an <img onerror> nor touches the live document', () => {
    const before = document.body.innerHTML;
    const text = htmlToText(
      '<img src="x:" onerror="globalThis.hit=1"><svg onload="globalThis.hit=2"></svg>ok',
    );
    expect(text).toBe('ok');
    expect((globalThis as { hit?: unknown }).hit).toBeUndefined();
    expect(document.body.innerHTML).toBe(before);
    expect(document.querySelector('img')).toBeNull();
  });

  it('leaves plain text as written', () => {
    expect(displayText('<p>not html</p>', false)).toBe('<p>not html</p>');
    expect(displayText('<p>html</p>', true)).toBe('html');
  });
});
