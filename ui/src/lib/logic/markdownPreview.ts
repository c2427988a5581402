// How the Markdown preview turns a text into HTML without holding the page.
// The parser's cost grows much faster than the text on some inputs (runs of
// unclosed emphasis, deep brackets), and deep quotes overflow its stack, so
// it runs in a worker with a time limit (markdownRenderer.ts). Its output
// is then sanitised and put into the page on the main thread, work that
// grows with the output: an output too long, with too many elements or
// nested too deep is refused there instead of holding the page.
import { marked } from 'marked';

export const PREVIEW_TIME_LIMIT_MS = 2_000;
export const MAX_PREVIEW_HTML = 1_000_000;
export const MAX_PREVIEW_ELEMENTS = 10_000;
export const MAX_PREVIEW_DEPTH = 32;
// Without a worker the parser runs on the page itself, on short texts only:
// the slowest inputs of this length still parse within a frame or two.
export const MAX_INLINE_PREVIEW = 2_000;

export type PreviewOutcome = { kind: 'html'; html: string } | { kind: 'refused' };

const VOID_ELEMENTS = new Set([
  'area',
  'base',
  'br',
  'col',
  'embed',
  'hr',
  'img',
  'input',
  'link',
  'meta',
  'source',
  'track',
  'wbr',
]);

// The number of elements of the parser's HTML and how deep they nest. The
// parser escapes every "<" of the text that is no tag, so its tags are
// found by their pattern; a tag left open by raw HTML counts as nesting.
export function htmlShape(html: string): { elements: number; depth: number } {
  let elements = 0;
  let depth = 0;
  let deepest = 0;
  for (const match of html.matchAll(/<(\/?)([a-zA-Z][a-zA-Z0-9-]*)[^>]*?(\/?)>/g)) {
    const name = match[2].toLowerCase();
    if (match[1] === '/') {
      if (!VOID_ELEMENTS.has(name)) depth = Math.max(0, depth - 1);
      continue;
    }
    elements++;
    if (VOID_ELEMENTS.has(name) || match[3] === '/') continue;
    depth++;
    deepest = Math.max(deepest, depth);
  }
  return { elements, depth: deepest };
}

export function withinPreviewBounds(html: string): boolean {
  if (html.length > MAX_PREVIEW_HTML) return false;
  const shape = htmlShape(html);
  return shape.elements <= MAX_PREVIEW_ELEMENTS && shape.depth <= MAX_PREVIEW_DEPTH;
}

// GitHub-flavoured Markdown, single line breaks kept as breaks.
export function parseMarkdown(text: string): string {
  return marked.parse(text, { gfm: true, breaks: true, async: false });
}

// The parser's HTML for the preview, or a refusal: the parser failed (a
// stack overflow on deep nesting) or its output is beyond the bounds.
export function previewOutcome(text: string): PreviewOutcome {
  let html: string;
  try {
    html = parseMarkdown(text);
  } catch {
    return { kind: 'refused' };
  }
  return withinPreviewBounds(html) ? { kind: 'html', html } : { kind: 'refused' };
}
