// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import { displayText, htmlToText } from './htmlText';

describe('HTML to text', () => {
  it.each([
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
  ])('%s', (_, html, expected) => expect(htmlToText(html)).toBe(expected));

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
