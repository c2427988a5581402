// HTML that a hosting service returns (Azure DevOps descriptions and
// comments) shown as plain text. The markup is parsed into a separate,
// inert document: it has no browsing context, so nothing in it loads or
// runs (an <img onerror> never fires), and only its text ever leaves this
// function. The caller shows the result as a text node.

const BLOCKS = 'p, div, li';

export function htmlToText(html: string): string {
  if (html.trim() === '') return '';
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

// The text of a description or comment body, whichever form it came in.
export const displayText = (text: string, isHtml: boolean) => (isHtml ? htmlToText(text) : text);
