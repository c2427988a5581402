// Shows a text with each occurrence of a search in a <mark>, made straight
// as text nodes and mark elements (never parsed as markup). For long lists
// whose rows show many such texts: a text whose search found nothing, now
// and before, is left as it is.
import { highlightPieces } from './logic/inspection';

const MARK = 'rounded-sm bg-[var(--code-match-bg)] text-[var(--code-match-text)]';

type Marked = readonly [text: string, needle: string];

export function markedText(node: HTMLElement, [text, needle]: Marked) {
  let drawn = false;
  let shownText = '';
  let shownNeedle = '';
  let plain = true;
  const show = (text: string, needle: string) => {
    if (drawn && text === shownText && needle === shownNeedle) return;
    const pieces = needle === '' ? null : highlightPieces(text, needle);
    if (pieces === null || !pieces.some((piece) => piece.match)) {
      if (!drawn || !plain || text !== shownText) node.textContent = text;
      plain = true;
    } else {
      node.replaceChildren(
        ...pieces.map((piece) => {
          if (!piece.match) return piece.text;
          const mark = document.createElement('mark');
          mark.className = MARK;
          mark.textContent = piece.text;
          return mark;
        }),
      );
      plain = false;
    }
    drawn = true;
    shownText = text;
    shownNeedle = needle;
  };
  show(text, needle);
  return { update: ([text, needle]: Marked) => show(text, needle) };
}
