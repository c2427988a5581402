// The Markdown editor's toolbar transforms and its preview: the only HTML the
// interface renders, so marked's output always goes through the sanitiser
// with a fixed allow-list.
import DOMPurify from 'dompurify';
import { markdownEditorText } from '../texts/components/markdownEditor';
import type { Language } from '../texts/language';

export type EntryId =
  | 'heading1'
  | 'heading2'
  | 'heading3'
  | 'bold'
  | 'italic'
  | 'strikethrough'
  | 'quote'
  | 'code'
  | 'link'
  | 'bullets'
  | 'numbers'
  | 'tasks'
  | 'table'
  | 'mention'
  | 'reference';

export interface ToolbarEntry {
  id: EntryId;
  prefix: string;
  suffix: string;
  kind: 'line' | 'inline';
  // A separator stands before this entry.
  groupStart?: boolean;
}

// A reserved example address: the user replaces it.
export const LINK_PLACEHOLDER = 'https://example.com';
const TABLE_BLOCK = '\n| A | B |\n| --- | --- |\n|  |  |\n';
const FENCE = '\n```\n';

export const TOOLBAR: readonly ToolbarEntry[] = [
  {
    id: 'heading1',
    prefix: '# ',
    suffix: '',
    kind: 'line',
  },
  {
    id: 'heading2',
    prefix: '## ',
    suffix: '',
    kind: 'line',
  },
  {
    id: 'heading3',
    prefix: '### ',
    suffix: '',
    kind: 'line',
  },
  {
    id: 'bold',
    prefix: '**',
    suffix: '**',
    kind: 'inline',
    groupStart: true,
  },
  { id: 'italic', prefix: '_', suffix: '_', kind: 'inline' },
  {
    id: 'strikethrough',
    prefix: '~~',
    suffix: '~~',
    kind: 'inline',
  },
  {
    id: 'quote',
    prefix: '> ',
    suffix: '',
    kind: 'line',
    groupStart: true,
  },
  { id: 'code', prefix: '`', suffix: '`', kind: 'inline' },
  {
    id: 'link',
    prefix: '[',
    suffix: `](${LINK_PLACEHOLDER})`,
    kind: 'inline',
  },
  {
    id: 'bullets',
    prefix: '- ',
    suffix: '',
    kind: 'line',
    groupStart: true,
  },
  {
    id: 'numbers',
    prefix: '1. ',
    suffix: '',
    kind: 'line',
  },
  {
    id: 'tasks',
    prefix: '- [ ] ',
    suffix: '',
    kind: 'line',
  },
  {
    id: 'table',
    prefix: TABLE_BLOCK,
    suffix: '',
    kind: 'inline',
  },
  {
    id: 'mention',
    prefix: '@',
    suffix: '',
    kind: 'inline',
    groupStart: true,
  },
  {
    id: 'reference',
    prefix: '#',
    suffix: '',
    kind: 'inline',
  },
];

export function entryLabel(entry: ToolbarEntry, language: Language): string {
  return markdownEditorText(`tool.${entry.id}`, undefined, language);
}

export interface Edit {
  text: string;
  selectionStart: number;
  selectionEnd: number;
}

export function applyEntry(text: string, start: number, end: number, entry: ToolbarEntry): Edit {
  if (entry.kind === 'line') {
    const lineStart = text.lastIndexOf('\n', start - 1) + 1;
    const lines = text.slice(lineStart, end).split('\n');
    const prefixed = lines
      .map((line, index) => (entry.id === 'numbers' ? `${index + 1}. ` : entry.prefix) + line)
      .join('\n');
    return {
      text: text.slice(0, lineStart) + prefixed + text.slice(end),
      selectionStart: lineStart,
      selectionEnd: lineStart + prefixed.length,
    };
  }
  const selected = text.slice(start, end);
  const fenced = entry.id === 'code' && selected.includes('\n');
  const prefix = fenced ? FENCE : entry.prefix;
  const suffix = fenced ? FENCE : entry.suffix;
  return {
    text: text.slice(0, start) + prefix + selected + suffix + text.slice(end),
    selectionStart: start + prefix.length,
    selectionEnd: start + prefix.length + selected.length,
  };
}

const ALLOWED_TAGS = [
  'p',
  'br',
  'strong',
  'em',
  'del',
  's',
  'blockquote',
  'pre',
  'code',
  'h1',
  'h2',
  'h3',
  'h4',
  'h5',
  'h6',
  'ul',
  'ol',
  'li',
  'a',
  'table',
  'thead',
  'tbody',
  'tr',
  'th',
  'td',
  'hr',
  'input',
];
const ALLOWED_ATTR = ['href', 'title', 'type', 'checked', 'disabled', 'align'];

let purifier: ReturnType<typeof DOMPurify> | null = null;

// One sanitiser of our own, so that its hook touches no other use.
function sanitiser(): ReturnType<typeof DOMPurify> {
  if (purifier) return purifier;
  purifier = DOMPurify(window);
  purifier.addHook('uponSanitizeElement', (node, data) => {
    if (data.tagName !== 'input') return;
    const element = node as Element;
    if (element.getAttribute('type')?.toLowerCase() !== 'checkbox') element.remove();
  });
  purifier.addHook('afterSanitizeAttributes', (node) => {
    if (node.nodeName.toLowerCase() === 'input') node.setAttribute('disabled', '');
  });
  return purifier;
}

export function sanitizeMarkdownHtml(html: string): string {
  return sanitiser().sanitize(html, {
    ALLOWED_TAGS,
    ALLOWED_ATTR,
    ALLOW_DATA_ATTR: false,
    ALLOW_ARIA_ATTR: false,
  });
}

// Only the plain and secure web schemes leave for the browser.
export function isWebAddress(href: string): boolean {
  return /^https?:/i.test(href.trim());
}
