// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import {
  applyEntry,
  isWebAddress,
  LINK_PLACEHOLDER,
  sanitizeMarkdownHtml,
  TOOLBAR,
  type EntryId,
} from './markdown';
import { parseMarkdown } from './markdownPreview';

// What the preview shows of a text: the parser's HTML, sanitised.
const renderMarkdown = (text: string) => sanitizeMarkdownHtml(parseMarkdown(text));

const entry = (id: EntryId) => TOOLBAR.find((each) => each.id === id)!;

describe('toolbar transforms', () => {
  it.each([
    ['numbers on three selected lines', 'a\nb\nc', 0, 5, 'numbers', '1. a\n2. b\n3. c', [0, 14]],
    ['heading 1 from mid-line', 'say hello', 4, 9, 'heading1', '# say hello', [0, 11]],
    ['quote on the second line only', 'x\nyz', 3, 4, 'quote', 'x\n> yz', [2, 6]],
    ['tasks on an empty selection', 'todo', 2, 2, 'tasks', '- [ ] todo', [0, 8]],
    ['bold around a word', 'a big b', 2, 5, 'bold', 'a **big** b', [4, 7]],
    ['code within one line', 'run ls now', 4, 6, 'code', 'run `ls` now', [5, 7]],
    ['code over two lines', 'a\nb', 0, 3, 'code', '\n```\na\nb\n```\n', [5, 8]],
    ['link keeps the text selected', 'docs', 0, 4, 'link', `[docs](${LINK_PLACEHOLDER})`, [1, 5]],
    ['table at the cursor', 'x', 1, 1, 'table', 'x\n| A | B |\n| --- | --- |\n|  |  |\n', [34, 34]],
    ['mention', '', 0, 0, 'mention', '@', [1, 1]],
  ] as const)('%s', (_, text, start, end, id, expected, selection) => {
    const edit = applyEntry(text, start, end, entry(id));
    expect(edit.text).toBe(expected);
    expect([edit.selectionStart, edit.selectionEnd]).toEqual(selection);
  });
});

describe('the preview sanitiser', () => {
  it.each([
    ['a script', '<script>alert(1)</script>hi', ['<script', 'alert']],
    ['event attributes', '<p onclick="x()" onmouseover="y()">p</p>', ['onclick', 'onmouseover']],
    ['a javascript: link', '[x](javascript:alert(1))', ['javascript:']],
    ['a raw javascript: link', '<a href="JaVaScRiPt:alert(1)">x</a>', ['javascript', 'JaVaScRiPt']],
    ['a data: link', '<a href="data:text/html,<script>1</script>">x</a>', ['data:']],
    ['an iframe', '<iframe src="https://example.com"></iframe>', ['iframe']],
    ['a style element and attribute', '<style>p{}</style><p style="color:red">s</p>', ['style']],
    ['an image', '![pic](https://example.com/a.png)', ['<img']],
    ['a text input', '<input type="text" value="secret">', ['<input', 'secret']],
    ['a form and button', '<form><button>go</button></form>', ['<form', '<button']],
  ])('removes %s', (_, markdown, forbidden) => {
    const html = renderMarkdown(markdown);
    for (const text of forbidden) expect(html).not.toContain(text);
  });

  it('keeps the allowed structure and makes task boxes disabled checkboxes', () => {
    const html = renderMarkdown(
      '# T\n\n**b** _i_ ~~s~~\n\n- [x] done\n\n| a |\n|:-:|\n| 1 |\n\n[w](https://example.com "t")\nline\nbreak',
    );
    expect(html).toContain('<h1>T</h1>');
    expect(html).toContain('<strong>b</strong>');
    expect(html).toContain('<del>s</del>');
    expect(html).toMatch(/<input (?=[^>]*checked)(?=[^>]*disabled)(?=[^>]*type="checkbox")[^>]*>/);
    expect(html).toContain('align="center"');
    expect(html).toContain('<a href="https://example.com" title="t">w</a>');
    expect(html).toContain('line<br>break');
  });

  it('makes a checkbox written by hand disabled too', () => {
    expect(renderMarkdown('<input type="checkbox" checked>')).toContain('disabled');
  });
});

describe('links of the preview', () => {
  it.each([
    ['https://example.com', true],
    ['HTTP://example.com', true],
    ['  http://x', true],
    ['mailto:a@b.c', false],
    ['file:///etc/passwd', false],
    ['javascript:alert(1)', false],
    ['/relative', false],
    ['httpx://x', false],
  ])('%s opens in the browser: %s', (href, expected) => {
    expect(isWebAddress(href)).toBe(expected);
  });
});
