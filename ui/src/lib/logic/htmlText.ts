// HTML that a hosting service returns (Azure DevOps descriptions and
// comments) shown as plain text. The markup is parsed into a separate,
// inert document: it has no browsing context, so nothing in it loads or
// runs (an <img onerror> never fires), and only its text ever leaves this
// function. The caller shows the result as a text node.

const BLOCKS = 'p, div, li';
// Past this length the markup is read by a plain scan instead of the
// parser: parsing 5 MB of HTML held the page for 0.5 to 1.4 s.
export const MAX_PARSED_HTML = 500_000;

export function htmlToText(html: string): string {
  if (html.trim() === '') return '';
  if (html.length > MAX_PARSED_HTML) return scanHtmlText(html);
  const document = new DOMParser().parseFromString(html, 'text/html');
  const body = document.body as HTMLElement | null;
  if (!body) return '';
  for (const element of body.querySelectorAll('script, style')) element.remove();
  for (const element of body.querySelectorAll('br')) {
    element.replaceWith(document.createTextNode('\n'));
  }
  for (const element of body.querySelectorAll(BLOCKS)) {
    element.append(document.createTextNode('\n'));
  }
  return (body.textContent ?? '').trim();
}

const ENTITIES: Record<string, string> = {
  amp: '&',
  lt: '<',
  gt: '>',
  quot: '"',
  apos: "'",
  nbsp: '\u00a0',
};

function decodeEntities(text: string): string {
  return text.replace(/&(#\d{1,7}|#x[0-9a-f]{1,6}|[a-z]{2,6});/gi, (whole, name: string) => {
    if (name[0] !== '#') return ENTITIES[name.toLowerCase()] ?? whole;
    const code =
      name[1] === 'x' || name[1] === 'X' ? parseInt(name.slice(2), 16) : Number(name.slice(1));
    return code > 0 && code <= 0x10ffff && (code < 0xd800 || code > 0xdfff)
      ? String.fromCodePoint(code)
      : '\ufffd';
  });
}

// The same text as htmlToText in one pass over the markup, without a
// document: tags are dropped (script and style with their content), line
// breaks and the ends of paragraphs, divisions and list items become
// newlines, and the common entities are decoded. Each step looks ahead with
// indexOf from where the last one stopped, so hostile markup (many "<"
// without a ">", a script never closed) stays linear.
export function scanHtmlText(html: string): string {
  const parts: string[] = [];
  let at = 0;
  while (at < html.length) {
    const open = html.indexOf('<', at);
    if (open < 0) {
      parts.push(html.slice(at));
      break;
    }
    const closing = html.charCodeAt(open + 1) === SLASH;
    let end = open + (closing ? 2 : 1);
    const start = end;
    while (end < html.length && isNameCode(html.charCodeAt(end), end === start)) end++;
    if (end === start && html.charCodeAt(open + 1) !== BANG) {
      // A "<" that opens no tag is text.
      parts.push(html.slice(at, open + 1));
      at = open + 1;
      continue;
    }
    parts.push(html.slice(at, open));
    const close = html.indexOf('>', end);
    if (close < 0) break;
    at = close + 1;
    if (end - start > 6) continue;
    const name = html.slice(start, end).toLowerCase();
    if (name === 'br' || (closing && (name === 'p' || name === 'div' || name === 'li'))) {
      parts.push('\n');
    } else if (!closing && (name === 'script' || name === 'style')) {
      const ending = new RegExp(`</${name}`, 'gi');
      ending.lastIndex = at;
      const found = ending.exec(html);
      const endClose = found ? html.indexOf('>', found.index) : -1;
      if (endClose < 0) break;
      at = endClose + 1;
    }
  }
  return decodeEntities(parts.join('')).trim();
}

const SLASH = 47;
const BANG = 33;

// A letter, or after the first a letter or a digit.
function isNameCode(code: number, first: boolean): boolean {
  const lower = code | 0x20;
  return (lower >= 97 && lower <= 122) || (!first && code >= 48 && code <= 57);
}

// The text of a description or comment body, whichever form it came in.
export const displayText = (text: string, isHtml: boolean) => (isHtml ? htmlToText(text) : text);
